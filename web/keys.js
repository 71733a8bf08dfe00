// The keyboard: the view's and full screen's keys by where they sit on the
// keyboard, as the desktop program's key tables take them. Keys with Alt,
// Ctrl or Meta, and F10, are the browser's.
import { C, changed, engine } from "./engine.js";
import { extraKey } from "./extras.js";
import { beforeUserChange } from "./storage.js";
import { closeFullScreen, inFullScreen, openFullScreen } from "./view.js";

// The virtual-key code of a key by where it sits on the keyboard
// (KeyboardEvent.code), so that the letters work on any layout. 0 for keys
// that are nobody's.
function virtualKey(event) {
  const code = event.code || "";
  let match = /^Key([A-Z])$/.exec(code);
  if (match) return match[1].charCodeAt(0);
  match = /^F([0-9]+)$/.exec(code);
  if (match) {
    const vk = C.virtualKeys.F1 + Number(match[1]) - 1;
    return vk === C.virtualKeys.F10 ? 0 : vk;
  }
  if (code === "AltLeft" || code === "AltRight" || event.key === "Alt" || event.key === "AltGraph") return 0;
  // The extras' keys that are no letters; nothing in the view, and they close full screen.
  if (code === "Space") return C.virtualKeys.SPACE;
  if (code === "ArrowLeft") return C.virtualKeys.LEFT;
  if (code === "ArrowRight") return C.virtualKeys.RIGHT;
  return code || event.key ? C.virtualKeys.OTHER : 0;  // any other key: nothing in the view, leaves full screen
}

function onKey(event) {
  const q = engine();
  if (!q || document.querySelector("dialog[open]")) return;
  if (event.altKey || event.ctrlKey || event.metaKey) return;
  const vk = virtualKey(event);
  if (vk === 0) return;
  if (extraKey(vk)) {
    event.preventDefault();
    return;
  }
  beforeUserChange();
  const result = q._quelvarin_key(vk, inFullScreen() ? 1 : 0);
  if (result === C.keys.NOTHING) return;
  event.preventDefault();
  if (result === C.keys.REPAINT) changed();
  else if (result === C.keys.OPEN_FULL_SCREEN) openFullScreen();
  else if (result === C.keys.CLOSE_FULL_SCREEN) closeFullScreen();
}

export function setUpKeys() {
  document.addEventListener("keydown", onKey);
}
