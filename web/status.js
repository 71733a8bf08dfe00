// The string table's prompts and tooltips, and the status line under the view.
import { ID } from "./ids.js";

const statusLine = document.getElementById("status");
let strings = {};        // the string table: id -> "prompt\ntooltip"
let statusMessage = "";  // a message that stays until the next one

export async function loadStrings() {
  strings = await fetch("strings.json").then((r) => r.json()).catch(() => ({}));
}

export function hasString(id) {
  return id in strings;
}

export function prompt(id) {
  return (strings[id] || "").split("\n")[0];
}

export function tooltip(id) {
  const parts = (strings[id] || "").split("\n");
  return (parts[1] || parts[0] || "").replace(/&&/g, "&");
}

// Shows `text`, or else the standing message, or else "Ready".
export function showStatus(text) {
  statusLine.textContent = text || statusMessage || prompt(ID.READY) || "Ready";
}

// A message that stays in the status line until the next one.
export function setMessage(text) {
  statusMessage = text;
  showStatus();
}

// Shown when the page cannot start at all.
export function showFailure(text) {
  statusLine.textContent = text;
}
