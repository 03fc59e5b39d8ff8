// Where the render tool finds the repository, the web UI, the fake shell object and its own
// page-side module.
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const REPO = resolve(fileURLToPath(new URL(".", import.meta.url)), "../..");
export const WEB = join(REPO, "web");
export const FAKE_SHELL = join(REPO, "tests/web/helpers/fake-shell.js");
export const PAGE_SETUP = fileURLToPath(new URL("page-setup.js", import.meta.url));
