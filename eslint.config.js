// ESLint for the web UI, its tests and the render tool: the recommended rules and the globals
// of where each runs. Layout is Prettier's (.prettierrc.json); no rule here is about style.
import js from "@eslint/js";
import globals from "globals";

export default [
  js.configs.recommended,
  {
    files: ["web/**/*.js", "tools/render/page-setup.js"],
    languageOptions: { globals: globals.browser },
  },
  {
    // Node processes that also drive a page: a jsdom window or a browser's.
    files: ["tests/web/**/*.js", "tools/render/**/*.mjs", "eslint.config.js"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
