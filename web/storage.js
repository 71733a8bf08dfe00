// The settings kept between visits (localStorage, settings.dat's bytes in
// base64) and settings.dat files opened and saved by the user.
//
// What is stored is written only after the user changed something (or agreed
// to the disclaimer on the first visit), and only when its bytes differ from
// what is stored. Stored text that cannot be read whole is copied to a backup
// key just before it is first written over. Every tab of the page shares the
// one stored record: a tab takes up what another one stored before it
// changes anything, so it never writes back an older record.
import { C, changed, changedElsewhere, engine } from "./engine.js";
import { addMessage, quoted, setMessage } from "./status.js";

export const STORAGE_KEY = "quelvarin.settings.dat";
export const BACKUP_KEY = "quelvarin.settings.dat.unreadable";
const BACKUP_KEYS = 9;  // BACKUP_KEY, then BACKUP_KEY.2 to BACKUP_KEY.9

let mayStore = false;  // false until the disclaimer was agreed to, or settings were found
let known = null;      // the stored text as this tab last read or wrote it
let unreadable = null; // stored text that could not be read whole, until it is kept aside
let blocked = false;   // unreadable text that could not be kept aside: never overwrite it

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

// Copies unreadable stored text to the first backup key that is free or
// holds the same text already; gives that key, or null.
function keepAside(text) {
  for (let i = 1; i <= BACKUP_KEYS; ++i) {
    const key = i === 1 ? BACKUP_KEY : BACKUP_KEY + "." + i;
    const there = localStorage.getItem(key);
    if (there === text) return key;
    if (there !== null) continue;
    try {
      localStorage.setItem(key, text);
      return key;
    } catch (e) {
      return null;
    }
  }
  return null;
}

// What is wrong with `size` bytes, beyond the bound of a settings file.
function tooLarge(size) {
  return size + " bytes, more than a settings file may have (" + C.settingsLimit + ", 1 MiB)";
}

// Loads the stored text into the record (on the defaults); says in the status
// line what could not be read, and keeps that text to be copied aside before
// it is first written over. Text of more bytes than a settings file may have
// is not read at all, as text that is not base64.
function loadStored(stored) {
  engine()._quelvarin_reset_settings();
  unreadable = null;
  let problem;
  let bytes = null;
  try {
    bytes = fromBase64(stored);
  } catch (e) {
    problem = "The stored settings are not readable; the defaults are used.";
  }
  if (bytes && bytes.length > C.settingsLimit) {
    problem = "The stored settings are not readable: " + tooLarge(bytes.length) + "; the defaults are used.";
  } else if (bytes) {
    problem = loadBytes(bytes);
    if (problem) problem = "The stored settings are damaged (" + problem + "); what was good is used.";
  }
  if (!problem) return;
  unreadable = stored;
  setMessage(problem + " The stored text is copied aside before a change is stored.");
}

// Copies the unreadable stored text aside before it is written over; false
// when it could not be, and then this tab writes nothing over it.
function keepUnreadableAside() {
  if (unreadable === null) return true;
  const key = keepAside(unreadable);
  if (key === null) {
    blocked = true;
    addMessage("The stored text could not be copied aside, so this page keeps no settings until it is removed.");
    return false;
  }
  unreadable = null;
  addMessage("It is kept as it was under " + quoted(key) + ".");
  return true;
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
  known = stored;
  if (stored === null) return false;
  loadStored(stored);
  return true;
}

// Takes up what another tab stored since this one last read or wrote: true
// when the record changed.
export function catchUp() {
  let stored;
  try {
    stored = localStorage.getItem(STORAGE_KEY);
  } catch (e) {
    return false;
  }
  if (stored === known) return false;
  known = stored;
  if (stored === null) return false;  // removed elsewhere: this tab keeps what it shows
  blocked = false;
  loadStored(stored);
  return true;
}

// Before the user changes something: the record is the stored one.
export function beforeUserChange() {
  if (catchUp()) changedElsewhere();
}

// Stores the record, when storing is allowed and its bytes are not what is
// stored already.
export function storeSettings() {
  if (!mayStore || blocked) return;
  try {
    const text = toBase64(settingsBytes());
    if (localStorage.getItem(STORAGE_KEY) === text) {
      known = text;
      return;
    }
    if (!keepUnreadableAside()) return;
    localStorage.setItem(STORAGE_KEY, text);
    known = text;
  } catch (e) {
    setMessage("The settings could not be kept: " + e.message);
  }
}

// Another tab stored settings: show them here.
export function watchOtherTabs() {
  window.addEventListener("storage", (event) => {
    if (event.storageArea !== localStorage) return;
    if (event.key !== STORAGE_KEY && event.key !== null) return;
    if (catchUp()) changedElsewhere();
  });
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

// Reads a settings.dat the user chose into the record. A file larger than a
// settings file may be is not read at all, as on the desktop: the settings
// stay as they are.
export async function openSettingsFile(file) {
  // One byte more than the bound tells a file that is too large.
  const bytes = new Uint8Array(await file.slice(0, C.settingsLimit + 1).arrayBuffer());
  if (bytes.length > C.settingsLimit) {
    setMessage(quoted(file.name) + " is not read: " + tooLarge(file.size) + ".");
    return;
  }
  beforeUserChange();
  engine()._quelvarin_reset_settings();
  const problem = loadBytes(bytes);
  setMessage(problem ? quoted(file.name) + ": " + problem : "Settings read from " + quoted(file.name) + ".");
  changed();
}
