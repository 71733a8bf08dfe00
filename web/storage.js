// The settings kept between visits (localStorage, settings.dat's bytes in
// base64) and settings.dat files opened and saved by the user.
import { engine, changed } from "./engine.js";
import { setMessage } from "./status.js";

const STORAGE_KEY = "quelvarin.settings.dat";

let mayStore = false;  // false until the disclaimer was agreed to, or settings were found

export function allowStoring(allowed) {
  mayStore = allowed;
}

function outputBytes(pointer) {
  const q = engine();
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
  const q = engine();
  const pointer = q._malloc(Math.max(1, bytes.length));
  if (!pointer) return "the settings are too large";
  q.HEAPU8.set(bytes, pointer);
  const damaged = q._quelvarin_load_settings(pointer, bytes.length);
  q._free(pointer);
  return damaged ? q.UTF8ToString(q._quelvarin_output()) : "";
}

function settingsBytes() {
  return outputBytes(engine()._quelvarin_save_settings());
}

// Reads the kept settings into the record; true when there were any.
export function readStoredSettings() {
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

export function storeSettings() {
  if (!mayStore) return;
  try {
    localStorage.setItem(STORAGE_KEY, toBase64(settingsBytes()));
  } catch (e) {
    setMessage("The settings could not be kept: " + e.message);
  }
}

export function saveSettingsFile() {
  const blob = new Blob([settingsBytes()], { type: "application/octet-stream" });
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = "settings.dat";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

export async function openSettingsFile(file) {
  // Never more than the loader could use: settings.dat is a few hundred bytes.
  const MAX = 1 << 20;
  const bytes = new Uint8Array(await file.slice(0, MAX).arrayBuffer());
  engine()._quelvarin_reset_settings();
  const problem = loadBytes(bytes);
  setMessage(problem ? file.name + ": " + problem : "Settings read from " + file.name + ".");
  changed();
}
