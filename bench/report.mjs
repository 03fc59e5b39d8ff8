// Turns one bench run's raw files into the tables of bench/README.md:
// idle cost beside the peers, latency, native hot paths and the budgets.
//   node bench/report.mjs RESULTS_DIR
//   (peers.txt, sni.txt, latency.txt, native.json, fast-day.txt)
// Prints Markdown; every figure is the median over the runs, [min..max] after
// it, except the wake-ups, which are also given run by run: a run far from
// the others is flagged and told apart below its table.

import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
if (!dir) {
  console.error("usage: report.mjs RESULTS_DIR");
  process.exit(2);
}
const PEER = "workrave"; // the C++/GTK peer the budgets are ratios of

/** The `key=value` fields of one line of a results file. */
const fieldsOf = (line) =>
  Object.fromEntries(line.split(" ").filter((w) => w.includes("=")).map((w) => w.split("=", 2)));

/** { label: { metric: [numbers] } } from lines of `key=value` fields. */
function readMetrics(file) {
  const table = {};
  if (!existsSync(file)) return table;
  for (const line of readFileSync(file, "utf8").split("\n")) {
    const f = fieldsOf(line);
    if (!f.metric || f.value === "NA" || f.run === "0") continue;
    ((table[f.label] ??= {})[f.metric] ??= []).push(Number(f.value));
  }
  return table;
}

function median(values) {
  if (!values?.length) return undefined;
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

const mib = (kib) => (kib === undefined ? undefined : kib / 1024);

function fmt(v, digits) {
  return v === undefined ? "NA" : v.toFixed(digits);
}

function cell(values, scale = 1, digits = 1) {
  if (!values?.length) return "NA";
  const v = values.map((x) => x * scale);
  const range = v.length > 1 ? ` [${fmt(Math.min(...v), digits)}..${fmt(Math.max(...v), digits)}]` : "";
  return `${fmt(median(v), digits)}${range}`;
}

// Derived per run: CPU ms per idle minute from the scheduler's ns counters.
function addDerived(table) {
  for (const m of Object.values(table)) {
    if (m.idle_cpu_sched_ms && m.idle_window_measured_s) {
      m.cpu_ms_per_min = m.idle_cpu_sched_ms.map((ms, i) => (ms * 60) / m.idle_window_measured_s[i]);
    }
  }
  return table;
}

const idleFiles = ["peers.txt", "sni.txt"].map((f) => join(dir, f));
const idle = addDerived(Object.assign({}, ...idleFiles.map(readMetrics)));

/** The `key=value` fields of every line of the idle files that starts with `kind`. */
const idleLines = (kind) =>
  idleFiles
    .filter(existsSync)
    .flatMap((f) => readFileSync(f, "utf8").split("\n"))
    .filter((l) => l.startsWith(`${kind} `))
    .map(fieldsOf);

// Each run's wake-ups, [{ run, value, load }] per label, in run order.
const wakeupRuns = {};
for (const f of idleLines("idle-cost")) {
  if (f.run === "0" || f.value === "NA") continue;
  if (f.metric === "idle_wakeups_per_s" || f.metric === "loadavg_1m_at_start") {
    const runs = (wakeupRuns[f.label] ??= []);
    let entry = runs.find((r) => r.run === Number(f.run));
    if (!entry) runs.push((entry = { run: Number(f.run) }));
    entry[f.metric === "idle_wakeups_per_s" ? "value" : "load"] = Number(f.value);
  }
}

// A run is far from the others when it woke over twice as often as their
// median and 0.05/s or more above it (three wake-ups in a minute): the
// median of the others, else undefined. Only the high side: what a run can
// gain over the app's own checks is wake-ups, and that is what to explain.
function far(runs, entry) {
  const others = median(runs.filter((r) => r !== entry && r.value !== undefined).map((r) => r.value));
  if (others === undefined || entry.value === undefined) return undefined;
  return entry.value > 2 * others && entry.value - others >= 0.05 ? others : undefined;
}

/** What woke in a run (sni-idle.mjs's timeline): "thread ×count at s, s, …" per thread. */
function whatWoke(label, run) {
  const byThread = {};
  for (const f of idleLines("wakeup")) {
    if (f.label !== label || Number(f.run) !== run) continue;
    const t = (byThread[f.thread] ??= { count: 0, at: [] });
    t.count += Number(f.count);
    t.at.push(`${f.t}${Number(f.count) > 1 ? `(${f.count})` : ""}`);
  }
  const parts = Object.entries(byThread).map(([name, t]) => `${name} ×${t.count} at ${t.at.join(", ")} s`);
  return parts.length ? parts.join("; ") : undefined;
}
const latency = readMetrics(join(dir, "latency.txt")).blinker ?? {};

const ROWS = [
  ["tree RSS (MiB)", "rss_kib", 1 / 1024],
  ["anonymous (MiB)", "anon_kib", 1 / 1024],
  ["PSS (MiB)", "pss_kib", 1 / 1024],
  ["voluntary wake-ups per s", "idle_wakeups_per_s", 1, 2],
  ["voluntary wake-ups per s, each run", "each run"],
  ["CPU per idle minute (ms)", "cpu_ms_per_min", 1],
  ["processes", "procs", 1, 0],
  ["tree RSS at the window's end (MiB)", "rss_end_kib", 1 / 1024],
  ["start to first window (s)", "startup_window_s", 1, 2],
  ["machine load (1 min) at the start", "loadavg_1m_at_start", 1, 1],
];

// Modes: "" (no tray host) and "+tray" (XEmbed host), as peers.sh labels
// them, and "+sni" (StatusNotifierItem host, sni-idle.mjs).
const modeOf = (label) => /\+(tray|sni)$/.exec(label)?.[0] ?? "";
const modes = [...new Set(Object.keys(idle).map(modeOf))];
const MODE_NAMES = {
  "": "no tray host",
  "+tray": "with an XEmbed tray host (trayer)",
  "+sni": "with a StatusNotifierItem host (the private desktop's watcher and host)",
};
const out = [];
const budgets = [];

function budget(what, value, limit, unit, digits = 1) {
  if (value === undefined || limit === undefined) {
    budgets.push(`| ${what} | NA | ${limit === undefined ? "NA" : fmt(limit, digits) + " " + unit} | not measured |`);
    return;
  }
  const verdict = value <= limit
    ? "met"
    : `missed by ${fmt(value - limit, digits)} ${unit}${limit > 0 ? ` (${fmt(value / limit, 1)}× the budget)` : ""}`;
  budgets.push(`| ${what} | ${fmt(value, digits)} ${unit} | ${fmt(limit, digits)} ${unit} | ${verdict} |`);
}

for (const mode of modes) {
  const cols = [
    [`blinker${mode}`, "blinker, tray only"],
    [`blinker-toast${mode}`, "blinker, after a toast"],
    [`blinker-call${mode}`, "blinker, in a call"],
    ...Object.keys(idle)
      .filter((l) => !l.startsWith("blinker") && modeOf(l) === mode)
      .map((l) => [l, l]),
  ].filter(([l]) => idle[l]);
  const runs = Math.max(...cols.map(([l]) => idle[l].idle_wakeups_per_s?.length ?? 0));
  out.push(`### Idle cost, ${MODE_NAMES[mode]} (runs: ${runs})`, "");
  out.push(`| | ${cols.map(([, name]) => name).join(" | ")} |`, `|---|${cols.map(() => "---").join("|")}|`);
  const notes = [];
  const eachRun = (label, name) =>
    (wakeupRuns[label] ?? [])
      .map((entry) => {
        const others = far(wakeupRuns[label], entry);
        if (others === undefined) return fmt(entry.value, 2);
        const load = entry.load === undefined ? "" : `; machine load ${fmt(entry.load, 1)} at its start`;
        const woke = whatWoke(label, entry.run);
        notes.push(`- ${name}, run ${entry.run}: ${fmt(entry.value, 2)}/s against ${fmt(others, 2)}/s in the others` +
          `${load}${woke ? `; what woke: ${woke}` : ""}.`);
        return `**${fmt(entry.value, 2)} (far)**`;
      })
      .join(", ") || "NA";
  for (const [name, metric, scale, digits] of ROWS) {
    if (!cols.some(([l]) => idle[l][metric] !== undefined) && metric !== "each run") continue;
    const cells = cols.map(([l, colName]) => (metric === "each run" ? eachRun(l, colName) : cell(idle[l][metric], scale, digits)));
    out.push(`| ${name} | ${cells.join(" | ")} |`);
  }
  out.push("");
  if (notes.length) out.push("Runs far from the others:", "", ...notes, "");

  const peer = idle[`${PEER}${mode}`];
  const med = (label, metric) => median(idle[label]?.[metric]);
  const ctx = { "": " (no tray host)", "+tray": " (XEmbed host)", "+sni": " (StatusNotifierItem host)" }[mode];
  if (peer) {
    const peerRss = median(peer.rss_kib);
    budget(`tray only: tree RSS ≤ 0.3 × ${PEER}${ctx}`, mib(med(`blinker${mode}`, "rss_kib")),
      mib(peerRss === undefined ? undefined : 0.3 * peerRss), "MiB");
    budget(`after a toast: tree RSS ≤ 1.0 × ${PEER}${ctx}`, mib(med(`blinker-toast${mode}`, "rss_kib")),
      mib(peerRss), "MiB");
  }
  // Every run within it, so the highest run is the one measured.
  const worst = (label) =>
    idle[label]?.idle_wakeups_per_s?.length ? Math.max(...idle[label].idle_wakeups_per_s) : undefined;
  budget(`tray only: wake-ups ≤ 0.1/s in every run${ctx}`, worst(`blinker${mode}`), 0.1, "/s", 2);
  budget(`after a toast: wake-ups ≤ 0.1/s in every run${ctx}`, worst(`blinker-toast${mode}`), 0.1, "/s", 2);
  if (peer) {
    const peerWindow = median(peer.startup_window_s);
    budget(`start to tray item registered ≤ ${PEER}'s start to first window${ctx}`,
      median(latency.tray_registered_ms), peerWindow === undefined ? undefined : peerWindow * 1000, "ms", 0);
  }
}

const LATENCY_ROWS = [
  ["start to tray item registered", "tray_registered_ms"],
  ["first toast: click to first contentful paint (web process starts)", "toast_first_ms"],
  ["first toast: click to its page's navigation start", "toast_first_page_ms"],
  ["second toast: click to painted (web process warm)", "toast_2_ms"],
  ["second toast: click to revealed in the page", "toast_2_reveal_ms"],
  ["third toast: click to painted", "toast_3_ms"],
  ["third toast: click to revealed in the page", "toast_3_reveal_ms"],
  ["second toast: click to its window shown", "toast_2_shown_ms"],
  ["third toast: click to its window shown", "toast_3_shown_ms"],
  ["scheduled toast, made ready before due: due check to painted", "toast_scheduled_ms"],
  ["scheduled toast: due check to its window shown", "toast_scheduled_shown_ms"],
  ["settings window: second launch to shown", "settings_shown_ms"],
  ["settings window: tray icon clicked to shown, no view host running", "settings_click_cold_ms"],
  ["settings window: tray icon clicked to shown, view host running", "settings_click_warm_ms"],
  ["settings window: menu's item clicked to shown, host started as the menu opened", "settings_menu_cold_ms"],
  ["one gdbus call (measurement cost)", "dbus_call_ms"],
];
out.push(`### Latency (runs: ${latency.tray_registered_ms?.length ?? 0}; ms)`, "", "| | blinker |", "|---|---|");
for (const [name, metric] of LATENCY_ROWS) out.push(`| ${name} | ${cell(latency[metric], 1, 0)} |`);
out.push("");
budget("scheduled toast shown ≤ 300 ms after its check (made ready before due)", median(latency.toast_scheduled_shown_ms), 300, "ms", 0);
budget("settings window from a cold click ≤ 800 ms", median(latency.settings_click_cold_ms), 800, "ms", 0);
budget("settings window from a warm click ≤ 250 ms", median(latency.settings_click_warm_ms), 250, "ms", 0);
budget("warm toast painted ≤ 250 ms: second toast", median(latency.toast_2_ms), 250, "ms", 0);
budget("warm toast painted ≤ 250 ms: third toast", median(latency.toast_3_ms), 250, "ms", 0);
budget("cold toast painted ≤ 800 ms: first toast", median(latency.toast_first_ms), 800, "ms", 0);

const fastDayFile = join(dir, "fast-day.txt");
if (existsSync(fastDayFile)) {
  // Growth of the tray process from the view host's first release to its last.
  const summary = readFileSync(fastDayFile, "utf8").split("\n").find((l) => l.startsWith("fast-day summary"));
  const f = fieldsOf(summary ?? "");
  const growth = (key, scale = 1) => (f[key] === undefined ? undefined : Number(f[key]) / scale);
  const day = `a day in fast motion (${f.toasts ?? "NA"} toasts): tray process`;
  budget(`${day} RSS growth ≤ 2 MiB`, growth("rss_growth_kib", 1024), 2, "MiB", 2);
  budget(`${day} open fds growth = 0`, growth("fds_growth"), 0, "fds", 0);
  budget(`${day} threads growth = 0`, growth("threads_growth"), 0, "threads", 0);
}

const nativeFile = join(dir, "native.json");
if (existsSync(nativeFile)) {
  // CPU time per repetition: on a shared machine wall time also counts other
  // programs' turns. The fastest repetition is the one least disturbed, so the
  // growth verdict uses it; the median shows what a typical repetition took.
  const reps = {};
  for (const b of JSON.parse(readFileSync(nativeFile, "utf8")).benchmarks) {
    if (b.run_type === "iteration") (reps[b.run_name] ??= { unit: b.time_unit, t: [] }).t.push(b.cpu_time);
  }
  const show = (r) => (r ? `${median(r.t).toPrecision(3)} ${r.unit}` : "NA");
  const ratio = (a, b, f) => (a && b ? f(b.t) / f(a.t) : undefined);
  const fastest = (t) => Math.min(...t);
  const runs = Math.max(0, ...Object.values(reps).map((r) => r.t.length));
  out.push(`### Native hot paths (CPU time per operation, median of ${runs} repetitions)`, "");
  out.push("| benchmark | 1 | 50 | 500 | 500 ÷ 50, medians | 500 ÷ 50, fastest repetitions |", "|---|---|---|---|---|---|");
  for (const name of ["BM_SettingsParse", "BM_SettingsWrite", "BM_Tick"]) {
    const [one, fifty, five] = [1, 50, 500].map((n) => reps[`${name}/${n}`]);
    const growth = ratio(fifty, five, fastest);
    out.push(`| ${name} | ${show(one)} | ${show(fifty)} | ${show(five)} | ${fmt(ratio(fifty, five, median), 1)} | ${fmt(growth, 1)} |`);
    // Linear growth gives 10; 25 % over it is left to noise and to the cache.
    budget(`${name}: 50 → 500 reminders at most linear (fastest repetitions)`, growth, 12.5, "×", 1);
  }
  out.push("", "| benchmark | 10 KiB | 1 MiB | 10 MiB |", "|---|---|---|---|");
  for (const name of ["BM_ThemeSeal", "BM_ThemeOpen"]) {
    out.push(`| ${name} | ${[10240, 1048576, 10485760].map((n) => show(reps[`${name}/${n}`])).join(" | ")} |`);
  }
  out.push("");
}

out.push("### Budgets", "", "| budget | measured | limit | verdict |", "|---|---|---|---|", ...budgets, "");
console.log(out.join("\n"));
