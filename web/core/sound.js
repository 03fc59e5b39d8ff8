// Reminder sounds: the user's sound file, or a short synthesised tone.
// Nothing here throws or waits; a file that cannot be played falls back to the tone.

import { fetchFile } from "./ipc.js";

const TONE_HZ = 660;
const GAIN_FLOOR = 0.0001;
const GAIN_PEAK = 0.2;
const ATTACK_S = 0.02;
const DECAY_S = 0.4;
const STOP_S = 0.42;
// A context that autoplay keeps suspended may never settle resume(); give up after this.
const RESUME_LIMIT_MS = 1000;

/**
 * Plays a reminder's sound: its file when `soundPath` is set, else the tone. Does nothing
 * unless `soundOn` is true.
 * @param {{ soundOn?: boolean, soundPath?: string }} [r] a reminder
 */
export function playSound(r) {
  if (!r || r.soundOn !== true) return;
  if (!r.soundPath) {
    beep();
    return;
  }
  playFile(r.soundPath, once(beep));
}

// The web view's <audio> does not play from the app's own URL scheme, so the bytes are
// fetched and played from a blob: URL.
async function playFile(path, fallback) {
  let url = null;
  const release = () => {
    if (url) URL.revokeObjectURL(url);
    url = null;
  };
  try {
    url = URL.createObjectURL(await fetchFile(path));
    const audio = new Audio(url);
    audio.addEventListener("ended", release);
    audio.addEventListener("error", () => {
      release();
      fallback();
    });
    await audio.play();
  } catch {
    release();
    fallback();
  }
}

function once(fn) {
  let done = false;
  return () => {
    if (!done) {
      done = true;
      fn();
    }
  };
}

/** Plays the default tone once: a 660 Hz sine, about 0.4 s, peaking at gain 0.2. */
export function beep() {
  try {
    const ctx = new AudioContext();
    const close = once(() =>
      Promise.resolve()
        .then(() => ctx.close())
        .catch(() => {}),
    );
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.type = "sine";
    osc.frequency.value = TONE_HZ;
    osc.connect(gain);
    gain.connect(ctx.destination);
    const t0 = ctx.currentTime;
    gain.gain.setValueAtTime(GAIN_FLOOR, t0);
    gain.gain.exponentialRampToValueAtTime(GAIN_PEAK, t0 + ATTACK_S);
    gain.gain.exponentialRampToValueAtTime(GAIN_FLOOR, t0 + DECAY_S);
    osc.addEventListener("ended", close);
    osc.start(t0);
    osc.stop(t0 + STOP_S);
    if (ctx.state === "suspended") {
      ctx.resume().catch(() => {});
      setTimeout(() => {
        if (ctx.state !== "running") close();
      }, RESUME_LIMIT_MS);
    }
  } catch {
    // No audio available: the tone stays silent.
  }
}
