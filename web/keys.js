// The keyboard: the view's and full screen's keys by where they sit on the
// keyboard, as the desktop program's key tables take them.
import { engine, changed } from "./engine.js";
import { extraKey } from "./extras.js";
import { KEY_CLOSE_FULL_SCREEN, KEY_OPEN_FULL_SCREEN, KEY_REPAINT, VK_F1 } from "./ids.js";
import { closeFullScreen, inFullScreen, openFullScreen } from "./view.js";

// The virtual-key code of a key by where it sits on the keyboard
// (KeyboardEvent.code), so that the letters work on any layout. 0 for keys
// that are nobody's (Alt and F10 belong to the browser).
const NAMED_KEYS = { Space: 0x20, ArrowLeft: 0x25, ArrowRight: 0x27 };

function virtualKey(event) {
  const code = event.code || "";
  let match = /^Key([A-Z])$/.exec(code);
  if (match) return match[1].charCodeAt(0);
  match = /^F([0-9]+)$/.exec(code);
  if (match) return Number(match[1]) === 10 ? 0 : VK_F1 + Number(match[1]) - 1;
  if (code === "AltLeft" || code === "AltRight" || event.key === "Alt" || event.key === "AltGraph") return 0;
  if (code in NAMED_KEYS) return NAMED_KEYS[code];
  return code || event.key ? 0xFF : 0;  // any other key: nothing in the view, leaves full screen
}

function onKey(event) {
  const q = engine();
  if (!q || document.querySelector("dialog[open]")) return;
  if (event.altKey || event.metaKey) return;
  const vk = virtualKey(event);
  if (vk === 0) return;
  if (extraKey(vk)) {
    event.preventDefault();
    return;
  }
  const result = q._quelvarin_key(vk, inFullScreen() ? 1 : 0);
  if (result === 0) return;
  event.preventDefault();
  if (result === KEY_REPAINT) changed();
  else if (result === KEY_OPEN_FULL_SCREEN) openFullScreen();
  else if (result === KEY_CLOSE_FULL_SCREEN) closeFullScreen();
}

export function setUpKeys() {
  document.addEventListener("keydown", onKey);
}
