// The settings record a page gets from the native side (get_settings), for the views that show
// the settings window: the app's defaults, with the sample's language, theme and reminders.

/**
 * Makes a view's `settingsFor(language, theme, fields)`: the defaults, the reminders of
 * `reminders[language]`, then the view's own `viewFields` and the sample's `fields` over them.
 * @param {Record<string, object[]>} reminders the view's sample reminders by language
 * @param {object} [viewFields]
 * @returns {(language: string, theme: string, fields?: object) => object}
 */
export function makeSettingsFor(reminders, viewFields = {}) {
  return (language, theme, fields = {}) => ({
    language,
    theme,
    bodyFont: "Gamja Flower",
    customFonts: [],
    homeBg: "",
    homeBgColor: "",
    homeBgDefault: true,
    homeBgRepeat: false,
    homeBgScrim: 0.5,
    titleColor: "#614630",
    listFontColor: "",
    listColor: "",
    listOpacity: 1,
    uiSize: "s",
    homeHeight: 0,
    alwaysOnTop: false,
    titleInBar: false,
    autostart: false,
    toastDefaults: null,
    reminders: reminders[language],
    ...viewFields,
    ...fields,
  });
}
