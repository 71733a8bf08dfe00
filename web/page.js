// The page: shows the pattern that the WebAssembly module draws, one pattern
// pixel to one device pixel, and works like the desktop program's window.
// Each room of the page is a module of its own; this one starts them.
import { applyAddress } from "./address.js";
import { setUpToolbar, updateToolbar } from "./commands.js";
import { runWelcome, setUpDialogs } from "./dialogs.js";
import { changed, loadEngine, onChange } from "./engine.js";
import { setUpExtras } from "./extras.js";
import { setUpKeys } from "./keys.js";
import { loadStrings, showFailure, showStatus } from "./status.js";
import { allowStoring, beforeUserChange, readStoredSettings, storeSettings, watchOtherTabs } from "./storage.js";
import { isFill, requestDraw, setUpView } from "./view.js";

async function start() {
  // The strings and the module load side by side.
  const strings = loadStrings();
  await loadEngine();
  await strings;
  const found = readStoredSettings();
  allowStoring(found);
  // A pattern named in the address is kept, as the desktop's --pattern is.
  const chosen = applyAddress();
  // The settings changed: draw again and show the state; keep what the user changed.
  onChange(requestDraw);
  onChange(updateToolbar);
  onChange((byUser) => { if (byUser) storeSettings(); });
  setUpToolbar();
  setUpDialogs();
  setUpExtras();
  showStatus();
  updateToolbar();
  setUpKeys();
  watchOtherTabs();
  window.addEventListener("hashchange", () => {
    beforeUserChange();
    applyAddress();
    changed();
  });
  setUpView();
  if (chosen) storeSettings();
  // The disclaimer on the first visit; the kiosk view (#fill) has no one to ask.
  if (!found && !isFill()) await runWelcome(true);
}

start().catch((e) => {
  showFailure("Quelvarin could not start: " + (e && e.message ? e.message : e));
});
