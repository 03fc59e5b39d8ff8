// UI strings in Korean and English, with the current language and the lookups.
// Korean is the base: the default, and the fallback for anything missing.

/** Languages offered to the user, in menu order. */
export const LANGS = Object.freeze([
  Object.freeze({ code: "ko", label: "한국어" }),
  Object.freeze({ code: "en", label: "English" }),
]);

/**
 * One dictionary per language code. `days` (short) and `weekdayNames` run Sunday to Saturday,
 * `months` January to December; `styles` labels toast styles.
 */
export const I18N = Object.freeze({
  ko: Object.freeze({
    appName: "BLINKER",
    settings: "설정",
    done: "완료",
    autostart: "부팅 시 자동 시작",
    language: "언어",
    theme: "테마",
    font: "글씨체",
    addFont: "＋ 새 글씨체 등록…",
    uiSize: "글자 및 창 크기",
    size_s: "작게",
    size_m: "보통",
    size_l: "크게",
    titleField: "타이틀",
    titleBig: "유",
    titleBar: "무",
    toastAnim: "토스트 효과",
    anim_blinker: "튀어나오기",
    anim_pop: "팝",
    anim_none: "없음",
    alwaysOnTop: "항상 위에 고정",
    homeBg: "홈 배경",
    changeImg: "이미지 변경",
    reset: "기본",
    solidColor: "단색",
    titleColor: "타이틀 색",
    listFontColor: "리스트 글자색",
    listColor: "리스트 색",
    bgRepeat: "반복",
    listOpacity: "리스트 투명도",
    bgDim: "배경 흐림",
    exportTheme: "테마 내보내기",
    importTheme: "테마 적용하기",
    themeInvalid: "위변조되었거나 손상된 테마 파일이에요.",
    saveFailed: "설정을 저장하지 못했습니다: %s. 바꾼 내용은 앱을 끝낼 때까지만 유지됩니다.",
    clickOnly: "설정 안 함",
    recSize: "권장",
    listTop: "리스트 위",
    fitHint: "하단 테두리 더블클릭 → 배경 크기에 맞춤",
    add: "알림 추가",
    empty: "아직 알림이 없어요.",
    noTrayIcon:
      "이 데스크톱에는 트레이 아이콘이 표시될 곳이 없어요. 패널에서 앱을 열려면 트레이 확장(예: " +
      "AppIndicator)을 설치하세요. 그때까지는 velno-blinker를 다시 실행하면 이 창이 열려요.",
    preview: "미리보기",
    del: "삭제",
    delConfirm: "‘%s’ 알림을 삭제할까요?",
    everyMin: "%s분마다",
    newTitle: "새 알림",
    editTitle: "알림 수정",
    name: "이름",
    kind: "종류",
    kindInterval: "간격",
    kindDaily: "특정 시각",
    interval: "간격",
    window: "활성 시간대",
    times: "시각",
    weekday: "요일",
    toast: "토스트",
    size: "크기",
    resetDefault: "기본값",
    lockAspect: "비율 잠금",
    fontSize: "글자",
    bg: "배경",
    custom: "커스텀",
    opacity: "투명도",
    align: "정렬",
    textAlign: "글씨 정렬",
    screen: "화면",
    place: "위치",
    setPos: "위치 지정",
    at_tl: "왼쪽 위",
    at_tc: "위 가운데",
    at_tr: "오른쪽 위",
    at_ml: "왼쪽 가운데",
    at_mc: "가운데",
    at_mr: "오른쪽 가운데",
    at_bl: "왼쪽 아래",
    at_bc: "아래 가운데",
    at_br: "오른쪽 아래",
    peHint: "토스트·텍스트를 드래그/모서리로 크기조정 · ×로 저장",
    layout: "위치·크기",
    editLayout: "위치·크기 편집",
    dimBg: "배경 어둡게",
    bgWhite: "흰",
    bgBlack: "검",
    message: "텍스트",
    imageGif: "이미지 / GIF",
    pickFile: "선택",
    none: "없음",
    sound: "소리",
    soundFile: "소리 파일",
    defaultSoundBtn: "기본음",
    duration: "유지 시간",
    secSuffix: "초",
    addTime: "추가",
    save: "저장",
    cancel: "취소",
    everyDay: "매일",
    weekdays: "평일",
    weekend: "주말",
    snooze: "10분 후 다시",
    snoozeLabel: "10분 뒤에 다시 알려 주기",
    nextAt: "다음: %s",
    tomorrow: "내일",
    schedPaused: "알림 일시 정지 중",
    idlePause: "자리를 비우면 멈춤",
    idleMinutes: "입력이 없으면 자리 비움으로",
    minutesValue: "%s분",
    holdWhenBusy: "전체 화면·방해 금지 중에는 알림 보류",
    minimize: "최소화",
    closeWindow: "닫기",
    emoji: "이모지",
    startTime: "시작 시각",
    endTime: "끝 시각",
    timeToAdd: "추가할 시각",
    removeTime: "%s 지우기",
    noTimes: "시간을 추가해야 알림이 울립니다",
    themeExported: "테마를 내보냈습니다",
    themeSavedTo: "%s에 저장했습니다",
    themeApplied: "테마를 적용했습니다",
    dayOfMonth: "%s일",
    days: Object.freeze(["일", "월", "화", "수", "목", "금", "토"]),
    weekdayNames: Object.freeze(["일요일", "월요일", "화요일", "수요일", "목요일", "금요일", "토요일"]),
    months: Object.freeze(["1월", "2월", "3월", "4월", "5월", "6월", "7월", "8월", "9월", "10월", "11월", "12월"]),
    styles: Object.freeze({ card: "카드", image: "이미지", overlay: "전체화면", toast: "토스트" }),
  }),
  en: Object.freeze({
    appName: "BLINKER",
    settings: "Settings",
    done: "Done",
    autostart: "Launch at startup",
    language: "Language",
    theme: "Theme",
    font: "Font",
    addFont: "＋ Add font…",
    uiSize: "Text & window size",
    size_s: "Small",
    size_m: "Medium",
    size_l: "Large",
    titleField: "Title",
    titleBig: "Header",
    titleBar: "In bar",
    toastAnim: "Toast effect",
    anim_blinker: "Pop-up",
    anim_pop: "Pop",
    anim_none: "None",
    alwaysOnTop: "Always on top",
    homeBg: "Home background",
    changeImg: "Change image",
    reset: "Default",
    solidColor: "Solid color",
    titleColor: "Title color",
    listFontColor: "List text",
    listColor: "List color",
    bgRepeat: "Tile",
    listOpacity: "List opacity",
    bgDim: "Background dim",
    exportTheme: "Export theme",
    importTheme: "Apply theme",
    themeInvalid: "This theme file is tampered or corrupted.",
    saveFailed: "Settings could not be saved: %s. Your change lasts until the app quits.",
    clickOnly: "Not set",
    recSize: "Rec.",
    listTop: "above list",
    fitHint: "Double-click the bottom edge → fit to background",
    add: "Add reminder",
    empty: "No reminders yet.",
    noTrayIcon:
      "No tray icon area on this desktop: install a tray extension (e.g. AppIndicator) to reach the app " +
      "from the panel; until then, run velno-blinker again to open this window.",
    preview: "Preview",
    del: "Delete",
    delConfirm: "Delete ‘%s’?",
    everyMin: "every %s min",
    newTitle: "New reminder",
    editTitle: "Edit reminder",
    name: "Name",
    kind: "Type",
    kindInterval: "Interval",
    kindDaily: "At times",
    interval: "Interval",
    window: "Active hours",
    times: "Times",
    weekday: "Days",
    toast: "Toast",
    size: "Size",
    resetDefault: "Reset",
    lockAspect: "Lock ratio",
    fontSize: "Font",
    bg: "Background",
    custom: "Custom",
    opacity: "Opacity",
    align: "Align",
    textAlign: "Text align",
    screen: "Screen",
    place: "Position",
    setPos: "Set position",
    at_tl: "Top left",
    at_tc: "Top center",
    at_tr: "Top right",
    at_ml: "Middle left",
    at_mc: "Center",
    at_mr: "Middle right",
    at_bl: "Bottom left",
    at_bc: "Bottom center",
    at_br: "Bottom right",
    peHint: "Drag to move · corners to resize · × to save",
    layout: "Layout",
    editLayout: "Edit layout",
    dimBg: "Dim background",
    bgWhite: "White",
    bgBlack: "Black",
    message: "Text",
    imageGif: "Image / GIF",
    pickFile: "Choose",
    none: "None",
    sound: "Sound",
    soundFile: "Sound file",
    defaultSoundBtn: "Default",
    duration: "Duration",
    secSuffix: "s",
    addTime: "Add",
    save: "Save",
    cancel: "Cancel",
    everyDay: "Every day",
    weekdays: "Weekdays",
    weekend: "Weekend",
    snooze: "Again in 10 min",
    snoozeLabel: "Remind me again in 10 minutes",
    nextAt: "Next: %s",
    tomorrow: "tomorrow",
    schedPaused: "Reminders paused",
    idlePause: "Pause when away",
    idleMinutes: "Away after no input for",
    minutesValue: "%s min",
    holdWhenBusy: "Hold toasts during full screen and do not disturb",
    minimize: "Minimize",
    closeWindow: "Close",
    emoji: "Emoji",
    startTime: "Start time",
    endTime: "End time",
    timeToAdd: "Time to add",
    removeTime: "Remove %s",
    noTimes: "Add a time, or this reminder never fires",
    themeExported: "Theme exported",
    themeSavedTo: "Saved to %s",
    themeApplied: "Theme applied",
    dayOfMonth: "%s",
    days: Object.freeze(["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"]),
    weekdayNames: Object.freeze(["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]),
    months: Object.freeze(["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]),
    styles: Object.freeze({ card: "Card", image: "Image", overlay: "Full screen", toast: "Toast" }),
  }),
});

let lang = "ko";

/**
 * The current language code.
 * @returns {string}
 */
export function getLang() {
  return lang;
}

/**
 * Sets the current language. Any code is kept; one without a dictionary reads as Korean.
 * @param {string} [l] language code; empty or missing selects "ko"
 */
export function setLang(l) {
  lang = l || "ko";
}

/**
 * The dictionary of the current language, or the Korean one when it has none.
 * @returns {object}
 */
export function dict() {
  return Object.hasOwn(I18N, lang) ? I18N[lang] : I18N.ko;
}

/**
 * The text for a key: the current language's entry, else the Korean one, else the key.
 * @param {string} key
 * @returns {*} a text, or the `days` / `styles` structure
 */
export function t(key) {
  const d = dict();
  if (Object.hasOwn(d, key)) return d[key];
  if (Object.hasOwn(I18N.ko, key)) return I18N.ko[key];
  return key;
}

/**
 * t(key) with its first "%s" replaced by the text form of v.
 * @param {string} key
 * @param {*} v
 * @returns {string}
 */
export function fmt(key, v) {
  return String(t(key)).replace("%s", () => String(v));
}
