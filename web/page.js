// The page: shows the pattern that the WebAssembly module draws, one pattern
// pixel to one device pixel, and works like the desktop program's window.
import createQuelvarin from "./quelvarin.mjs";

const STORAGE_KEY = "quelvarin.settings.dat";
const TOP_LIMIT = 10;
const BOTTOM_LIMIT = 15;
const VK_F1 = 0x70;

// Command identifiers, as the string table numbers them.
const ID = {
  FULL_SCREEN: 32771, TESTCARD: 32774, GRID: 32775, RED: 32782, GREEN: 32783, BLUE: 32784,
  CHANGE_TEXT: 32785, BARS75: 32786, BARS75_RED: 32787, GRID_CIRCLE: 32789, SAW: 32791,
  TEXT: 32795, THICK_LINES: 32796, STEPS: 32798, BARS75_GREY: 32800, BARS100: 32802,
  WELCOME: 32803, ABOUT: 57664, READY: 57345,
};
const PATTERN_OF = {
  [ID.TESTCARD]: 1, [ID.GRID]: 2, [ID.BARS75]: 3, [ID.BARS75_RED]: 4, [ID.GRID_CIRCLE]: 5,
  [ID.SAW]: 6, [ID.STEPS]: 9, [ID.BARS75_GREY]: 10, [ID.BARS100]: 11,
};
const KEY_REPAINT = 1, KEY_OPEN_FULL_SCREEN = 2, KEY_CLOSE_FULL_SCREEN = 3;

const $ = (id) => document.getElementById(id);
const view = $("view");
const canvas = $("canvas");
const statusLine = $("status");

let q = null;                // the WebAssembly module
let strings = {};            // the string table: id -> "prompt\ntooltip"
let deviceSize = null;       // the canvas's size in device pixels, when known
let exactPixels = true;      // false where the browser gives no device-pixel size
let fill = false;            // #fill: the view alone over the whole viewport
let firstFrame = true;
let statusMessage = "";      // a message that stays until the next one

// --- Strings and the status line ------------------------------------------

function prompt(id) {
  return (strings[id] || "").split("\n")[0];
}

function tooltip(id) {
  const parts = (strings[id] || "").split("\n");
  return (parts[1] || parts[0] || "").replace(/&&/g, "&");
}

function showStatus(text) {
  statusLine.textContent = text || statusMessage || prompt(ID.READY) || "Ready";
}

function setMessage(text) {
  statusMessage = text;
  showStatus();
}

// --- Settings ----------------------------------------------------------------

function outputBytes(pointer) {
  return q.HEAPU8.slice(pointer, pointer + q._quelvarin_output_size());
}

function toBase64(bytes) {
  let text = "";
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
}

function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Loads settings.dat's bytes with the desktop program's loader; gives the
// loader's message for damaged bytes, or "".
function loadBytes(bytes) {
  const pointer = q._malloc(Math.max(1, bytes.length));
  if (!pointer) return "the settings are too large";
  q.HEAPU8.set(bytes, pointer);
  const damaged = q._quelvarin_load_settings(pointer, bytes.length);
  q._free(pointer);
  return damaged ? q.UTF8ToString(q._quelvarin_output()) : "";
}

function settingsBytes() {
  return outputBytes(q._quelvarin_save_settings());
}

function readStoredSettings() {
  let stored = null;
  try {
    stored = localStorage.getItem(STORAGE_KEY);
  } catch (e) {
    setMessage("The browser keeps no settings for this page: " + e.message);
    return false;
  }
  if (stored === null) return false;
  let bytes;
  try {
    bytes = fromBase64(stored);
  } catch (e) {
    setMessage("The stored settings are not readable; the defaults are used.");
    return true;
  }
  const problem = loadBytes(bytes);
  if (problem) setMessage("The stored settings are damaged (" + problem + "); what was good is used.");
  return true;
}

let mayStore = false;  // false until the disclaimer was agreed to, or settings were found

function storeSettings() {
  if (!mayStore) return;
  try {
    localStorage.setItem(STORAGE_KEY, toBase64(settingsBytes()));
  } catch (e) {
    setMessage("The settings could not be kept: " + e.message);
  }
}

function saveSettingsFile() {
  const blob = new Blob([settingsBytes()], { type: "application/octet-stream" });
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = "settings.dat";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

async function openSettingsFile(file) {
  // Never more than the loader could use: settings.dat is a few hundred bytes.
  const MAX = 1 << 20;
  const bytes = new Uint8Array(await file.slice(0, MAX).arrayBuffer());
  q._quelvarin_reset_settings();
  const problem = loadBytes(bytes);
  setMessage(problem ? file.name + ": " + problem : "Settings read from " + file.name + ".");
  changed();
}

// --- Drawing -----------------------------------------------------------------

function fullScreen() {
  return document.fullscreenElement === view;
}

function draw() {
  if (!q || !deviceSize) return;
  const [width, height] = deviceSize;
  if (width <= 0 || height <= 0) return;
  const stretch = fill || fullScreen();
  // Full screen and #fill stand for the whole screen, as the full-screen
  // window does; the view follows the monitor the window is on.
  const dpr = window.devicePixelRatio || 1;
  const screenWidth = stretch ? width : Math.round(screen.width * dpr);
  const screenHeight = stretch ? height : Math.round(screen.height * dpr);
  const pointer = q._quelvarin_draw(width, height, stretch ? 0 : 1, screenWidth, screenHeight);
  if (!pointer) {
    setMessage("The view is too large to draw: " + width + " x " + height + " pixels.");
    return;
  }
  const image = new ImageData(new Uint8ClampedArray(q.HEAPU8.buffer, pointer, width * height * 4), width, height);
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
  canvas.getContext("2d", { alpha: false }).putImageData(image, 0, 0);
  if (firstFrame) {
    firstFrame = false;
    performance.mark("quelvarin-first-frame");
    document.documentElement.dataset.drawn = "1";
  }
}

function updateToolbar() {
  if (!q) return;
  const pattern = q._quelvarin_state(0);
  for (const button of document.querySelectorAll("#menu button, #toolbar button")) {
    const id = Number(button.dataset.command);
    let pressed = null;
    if (id in PATTERN_OF) pressed = PATTERN_OF[id] === pattern;
    if (id === ID.RED) pressed = q._quelvarin_state(1) === 255;
    if (id === ID.GREEN) pressed = q._quelvarin_state(2) === 255;
    if (id === ID.BLUE) pressed = q._quelvarin_state(3) === 255;
    if (id === ID.TEXT) pressed = q._quelvarin_state(4) === 1;
    if (id === ID.THICK_LINES) pressed = q._quelvarin_state(5) === 1;
    if (pressed !== null) button.setAttribute("aria-pressed", String(pressed));
  }
}

// The settings changed: draw again, show the state, keep the bytes.
function changed() {
  draw();
  updateToolbar();
  storeSettings();
}

// The canvas's backing store is its size in device pixels. Where the browser
// cannot say that size, the CSS size times the device-pixel ratio stands in.
function watchSize() {
  const observer = new ResizeObserver((entries) => {
    const entry = entries[entries.length - 1];
    if (entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0]) {
      const box = entry.devicePixelContentBoxSize[0];
      deviceSize = [box.inlineSize, box.blockSize];
      exactPixels = true;
    } else {
      const dpr = window.devicePixelRatio || 1;
      const box = entry.contentBoxSize && entry.contentBoxSize[0];
      const cssWidth = box ? box.inlineSize : entry.contentRect.width;
      const cssHeight = box ? box.blockSize : entry.contentRect.height;
      deviceSize = [Math.round(cssWidth * dpr), Math.round(cssHeight * dpr)];
      if (exactPixels) {
        exactPixels = false;
        setMessage("This browser does not give the canvas's size in device pixels: the pattern may be resampled.");
      }
    }
    draw();
  });
  try {
    observer.observe(canvas, { box: "device-pixel-content-box" });
  } catch (e) {
    observer.observe(canvas);
  }
  // A move to another monitor or a change of zoom: the size in device pixels
  // changes with the ratio (and the observer says so where it can).
  const watchRatio = () => {
    const query = matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
    query.addEventListener("change", () => {
      if (!exactPixels) {
        const rect = canvas.getBoundingClientRect();
        const dpr = window.devicePixelRatio || 1;
        deviceSize = [Math.round(rect.width * dpr), Math.round(rect.height * dpr)];
      }
      draw();
      watchRatio();
    }, { once: true });
  };
  watchRatio();
}

// --- Commands ----------------------------------------------------------------

function openFullScreen() {
  if (fill || fullScreen()) return;
  if (!view.requestFullscreen) {
    setMessage("This browser has no full screen for pages.");
    return;
  }
  view.requestFullscreen({ navigationUI: "hide" }).catch((e) => setMessage("No full screen: " + e.message));
}

function closeFullScreen() {
  if (fullScreen()) {
    document.exitFullscreen().catch(() => {});
  } else if (fill) {
    // Leaving #fill shows the page, as closing the full-screen window shows
    // the main window.
    fill = false;
    document.body.classList.remove("fill");
    history.replaceState(null, "", location.pathname + location.search);
    draw();
  }
}

function command(id) {
  if (id in PATTERN_OF) q._quelvarin_set_pattern(PATTERN_OF[id]);
  else if (id === ID.RED) q._quelvarin_toggle_channel(0);
  else if (id === ID.GREEN) q._quelvarin_toggle_channel(1);
  else if (id === ID.BLUE) q._quelvarin_toggle_channel(2);
  else if (id === ID.TEXT) q._quelvarin_toggle_text();
  else if (id === ID.THICK_LINES) q._quelvarin_toggle_thick_lines();
  else if (id === ID.FULL_SCREEN) return openFullScreen();
  else if (id === ID.ABOUT) return $("about").showModal();
  else if (id === ID.CHANGE_TEXT) return openChangeText();
  else if (id === ID.WELCOME) return runWelcome(false);
  else return;
  changed();
}

// --- Keys ----------------------------------------------------------------------

// The virtual-key code of a key by where it sits on the keyboard
// (KeyboardEvent.code), so that the letters work on any layout. 0 for keys
// that are nobody's (Alt and F10 belong to the browser).
function virtualKey(event) {
  const code = event.code || "";
  let match = /^Key([A-Z])$/.exec(code);
  if (match) return match[1].charCodeAt(0);
  match = /^F([0-9]+)$/.exec(code);
  if (match) return Number(match[1]) === 10 ? 0 : VK_F1 + Number(match[1]) - 1;
  if (code === "AltLeft" || code === "AltRight" || event.key === "Alt" || event.key === "AltGraph") return 0;
  return code || event.key ? 0xFF : 0;  // any other key: nothing in the view, leaves full screen
}

function onKey(event) {
  if (!q || document.querySelector("dialog[open]")) return;
  if (event.altKey || event.metaKey) return;
  const vk = virtualKey(event);
  if (vk === 0) return;
  const inFullScreen = fill || fullScreen();
  const result = q._quelvarin_key(vk, inFullScreen ? 1 : 0);
  if (result === 0) return;
  event.preventDefault();
  if (result === KEY_REPAINT) changed();
  else if (result === KEY_OPEN_FULL_SCREEN) openFullScreen();
  else if (result === KEY_CLOSE_FULL_SCREEN) closeFullScreen();
}

// --- Dialogs -------------------------------------------------------------------

function showMessage(text) {
  return new Promise((resolve) => {
    const box = $("message");
    $("message-text").textContent = text;
    box.addEventListener("close", () => resolve(), { once: true });
    box.showModal();
  });
}

function endPage() {
  // Not agreeing ends the program: one line stays, and nothing is stored.
  mayStore = false;
  document.body.replaceChildren();
  document.body.className = "ended";
  const line = document.createElement("p");
  line.textContent = "You did not agree to the disclaimer, so Quelvarin does not run. Reload the page to see it again.";
  document.body.append(line);
}

function runWelcome(firstRun) {
  return new Promise((resolve) => {
    const box = $("welcome");
    box.returnValue = "";
    box.addEventListener("close", () => {
      const agreed = box.returnValue === "agree";
      if (!agreed) endPage();
      else if (firstRun) {
        mayStore = true;
        storeSettings();
      }
      resolve(agreed);
    }, { once: true });
    box.showModal();
  });
}

// The caption edits refuse characters that Windows-1252 has not, and take
// typing only up to their limit; a longer caption goes in whole and is
// checked when the dialog closes.
function guardCaption(edit, limit) {
  let before = edit.value;
  edit.addEventListener("focus", () => { before = edit.value; });
  edit.addEventListener("input", () => {
    const text = edit.value;
    const fits = [...text].every((c) => q._quelvarin_fits_windows1252(c.codePointAt(0)));
    if (!fits) {
      const pos = Math.max(0, (edit.selectionStart || 0) - (text.length - before.length));
      edit.value = before;
      edit.setSelectionRange(pos, pos);
      return;
    }
    if (text.length > limit && text.length > before.length) {
      // The change replaced the middle of the old text by what was typed.
      const pos = edit.selectionStart || text.length;
      let suffix = Math.min(Math.max(0, text.length - pos), before.length);
      if (!before.endsWith(text.slice(text.length - suffix))) suffix = 0;
      let prefix = 0;
      const maxPrefix = Math.min(text.length, before.length) - suffix;
      while (prefix < maxPrefix && text[prefix] === before[prefix]) ++prefix;
      const room = Math.max(0, limit - prefix - suffix);
      edit.value = text.slice(0, prefix) + text.slice(prefix, text.length - suffix).slice(0, room) +
                   text.slice(text.length - suffix);
      edit.setSelectionRange(prefix + room, prefix + room);
    }
    before = edit.value;
  });
}

const textDialog = { top: "", bottom: "" };

function setCaptionEdits() {
  $("top-text").value = textDialog.top;
  $("bottom-text").value = textDialog.bottom;
}

// Reads the edits into the dialog's captions, the bottom one first; a caption
// over its limit is shown in a message and selected.
async function readCaptionEdits() {
  const checks = [[$("bottom-text"), "bottom", BOTTOM_LIMIT], [$("top-text"), "top", TOP_LIMIT]];
  for (const [edit, member, limit] of checks) {
    textDialog[member] = edit.value;
    if (edit.value.length > limit) {
      await showMessage("Please enter no more than " + limit + " characters.");
      edit.focus();
      edit.select();
      return false;
    }
  }
  return true;
}

function setCaption(which, text) {
  const size = q.lengthBytesUTF8(text) + 1;
  const pointer = q._malloc(size);
  q.stringToUTF8(text, pointer, size);
  const ok = q._quelvarin_set_caption(which, pointer);
  q._free(pointer);
  return ok;
}

function caption(which) {
  return q.UTF8ToString(q._quelvarin_caption(which));
}

function openChangeText() {
  textDialog.top = caption(0);
  textDialog.bottom = caption(1);
  setCaptionEdits();
  $("change-text").showModal();
  $("text-ok").focus();
}

function setUpChangeText() {
  const box = $("change-text");
  guardCaption($("top-text"), TOP_LIMIT);
  guardCaption($("bottom-text"), BOTTOM_LIMIT);
  box.querySelector("form").addEventListener("submit", async (event) => {
    event.preventDefault();
    if (!(await readCaptionEdits())) return;
    setCaption(0, textDialog.top);
    setCaption(1, textDialog.bottom);
    box.close();
    changed();
  });
  $("text-cancel").addEventListener("click", () => box.close());
  $("default-text").addEventListener("click", async () => {
    await readCaptionEdits();  // a failed check shows its message; the defaults go in regardless
    textDialog.top = caption(2);
    textDialog.bottom = caption(3);
    setCaptionEdits();
  });
  $("set-default-text").addEventListener("click", async () => {
    await readCaptionEdits();  // the edits become the defaults regardless
    setCaption(2, textDialog.top);
    setCaption(3, textDialog.bottom);
    storeSettings();
    setCaptionEdits();
  });
}

// --- The address: #pattern=NAME|CODE and #fill -----------------------------------

function applyAddress() {
  const parts = location.hash.replace(/^#/, "").split("&").filter(Boolean);
  let wantsFill = false;
  for (const part of parts) {
    const [key, ...rest] = part.split("=");
    const value = decodeURIComponent(rest.join("="));
    if (key === "fill") wantsFill = true;
    else if (key === "pattern") {
      const size = q.lengthBytesUTF8(value) + 1;
      const text = q._malloc(size);
      const valid = q._malloc(4);
      q.stringToUTF8(value, text, size);
      const code = q._quelvarin_parse_pattern(text, valid);
      const ok = q.HEAP32[valid >> 2] === 1;
      q._free(text);
      q._free(valid);
      if (ok) q._quelvarin_set_pattern(code);
      else setMessage("No pattern is called \u201C" + value + "\u201D.");
    }
  }
  fill = wantsFill;
  document.body.classList.toggle("fill", fill);
}

// --- Start -----------------------------------------------------------------------

function setUpToolbar() {
  for (const button of document.querySelectorAll("#menu button, #toolbar button")) {
    const id = Number(button.dataset.command);
    if (button.dataset.image) {
      const image = document.createElement("img");
      image.src = "images/" + button.dataset.image + ".png";
      image.alt = tooltip(id);
      image.width = 16;
      image.height = 15;
      button.append(image);
    }
    if (strings[id]) button.title = tooltip(id);
    button.addEventListener("mouseenter", () => showStatus(prompt(id)));
    button.addEventListener("mouseleave", () => showStatus());
    button.addEventListener("focus", () => showStatus(prompt(id)));
    button.addEventListener("blur", () => showStatus());
    button.addEventListener("click", () => {
      if (button.dataset.command === "save") saveSettingsFile();
      else if (button.dataset.command === "open") $("open-file").click();
      else command(id);
    });
  }
  $("open-file").addEventListener("change", () => {
    const file = $("open-file").files[0];
    if (file) openSettingsFile(file).catch((e) => setMessage(file.name + ": " + e.message));
    $("open-file").value = "";
  });
}

async function start() {
  // The strings and the module load side by side.
  const loadStrings = fetch("strings.json").then((r) => r.json()).catch(() => ({}));
  q = await createQuelvarin({ printErr: (text) => console.warn(text) });
  strings = await loadStrings;
  const found = readStoredSettings();
  mayStore = found;
  applyAddress();
  setUpToolbar();
  setUpChangeText();
  showStatus();
  updateToolbar();
  document.addEventListener("keydown", onKey);
  view.addEventListener("dblclick", (event) => { if (event.button === 0 && !fill) openFullScreen(); });
  view.addEventListener("click", (event) => { if (event.button === 0 && (fill || fullScreen())) closeFullScreen(); });
  document.addEventListener("fullscreenchange", () => draw());
  window.addEventListener("hashchange", () => { applyAddress(); changed(); });
  watchSize();
  // The disclaimer on the first visit; the kiosk view (#fill) has no one to ask.
  if (!found && !fill) await runWelcome(true);
  if (mayStore) storeSettings();
}

start().catch((e) => {
  statusLine.textContent = "Quelvarin could not start: " + (e && e.message ? e.message : e);
});
