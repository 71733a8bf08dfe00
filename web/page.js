// The page: shows the pattern that the WebAssembly module draws, one pattern
// pixel to one device pixel, and works like the desktop program's window.
// Each room of the page is a module of its own; this one starts them.
import { applyAddress } from "./address.js";
import { setUpToolbar, updateToolbar } from "./commands.js";
import { runWelcome, setUpDialogs } from "./dialogs.js";
import { changed, loadEngine, onChange } from "./engine.js";
import { setUpExtras } from "./extras.js";
import { setUpKeys } from "./keys.js";
import { showFailure, loadStrings, showStatus } from "./status.js";
import { allowStoring, readStoredSettings, storeSettings } from "./storage.js";
import { draw, isFill, setUpView } from "./view.js";

async function start() {
  // The strings and the module load side by side.
  const strings = loadStrings();
  await loadEngine();
  await strings;
  const found = readStoredSettings();
  allowStoring(found);
  applyAddress();
  // The settings changed: draw again, show the state, keep the bytes.
  onChange(draw);
  onChange(updateToolbar);
  onChange(storeSettings);
  setUpToolbar();
  setUpDialogs();
  setUpExtras();
  showStatus();
  updateToolbar();
  setUpKeys();
  window.addEventListener("hashchange", () => { applyAddress(); changed(); });
  setUpView();
  // The disclaimer on the first visit; the kiosk view (#fill) has no one to ask.
  if (!found && !isFill()) await runWelcome(true);
  storeSettings();
}

start().catch((e) => {
  showFailure("Quelvarin could not start: " + (e && e.message ? e.message : e));
});
