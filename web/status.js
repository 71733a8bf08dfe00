// The string table's prompts and tooltips, and the status line under the view.
import { C, engine } from "./engine.js";

const statusLine = document.getElementById("status");
let strings = {};        // the string table: id -> "prompt\ntooltip"
let statusMessage = "";  // a message that stays until the next one
let addressNote = "";    // what was wrong with the address, until the address changes
let viewNote = "";       // what the view says of its pixels, for as long as it holds

export async function loadStrings() {
  strings = await fetch("strings.json").then((r) => r.json()).catch(() => ({}));
}

export function hasString(id) {
  return Object.prototype.hasOwnProperty.call(strings, id);
}

export function prompt(id) {
  return (hasString(id) ? String(strings[id]) : "").split("\n")[0];
}

export function tooltip(id) {
  const parts = (hasString(id) ? String(strings[id]) : "").split("\n");
  return (parts[1] || parts[0] || "").replace(/&&/g, "&");
}

// Shows `text`, or else the standing message and the address's and the
// view's notes, or else "Ready".
export function showStatus(text) {
  const standing = [statusMessage, addressNote, viewNote].filter((part) => part).join(" ");
  statusLine.textContent = text || standing || (C && prompt(C.strings.READY)) || "Ready";
}

// A message that stays in the status line until the next one.
export function setMessage(text) {
  statusMessage = text;
  showStatus();
}

// What was wrong with the address ("" for nothing): it stays beside the
// messages until the address changes.
export function setAddressNote(text) {
  addressNote = text;
  showStatus();
}

// The view's note on its pixels ("" for none): it stays beside the messages
// until the view says otherwise.
export function setViewNote(text) {
  viewNote = text;
  showStatus();
}

// Adds to the standing message.
export function addMessage(text) {
  setMessage(statusMessage ? statusMessage + " " + text : text);
}

// Shown when the page cannot start at all.
export function showFailure(text) {
  statusLine.textContent = text;
}

// Text from outside (the address, a file name) as the status line shows it:
// at most `limit` characters, with the characters that show nothing of their
// own (controls, format characters, variation selectors, ...) written as
// \u{...} so that what is shown is what was given. Which those are, the
// module says, from the desktop program's own table; before it is there,
// everything but printable ASCII is written out.
export function quoted(text, limit = 80) {
  const q = engine();
  const characters = [...String(text)];
  const cut = characters.length > limit;
  const shown = characters.slice(0, limit).map((c) => {
    const code = c.codePointAt(0);
    const hidden = q ? q._quelvarin_hidden_character(code) : code < 0x20 || code > 0x7E;
    return hidden ? "\\u{" + code.toString(16).toUpperCase() + "}" : c;
  });
  return "\u201C" + shown.join("") + (cut ? "\u2026" : "") + "\u201D";
}
