// The dialogs: the disclaimer (Welcome), About, a message box, and Change
// text with its two caption edits.
import { addCommand } from "./commands.js";
import { C, changed, engine, withString } from "./engine.js";
import { allowStoring, beforeUserChange, storeSettings } from "./storage.js";

const $ = (id) => document.getElementById(id);
const TOP_LIMIT = 10;
const BOTTOM_LIMIT = 15;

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
  allowStoring(false);
  document.body.replaceChildren();
  document.body.className = "ended";
  const line = document.createElement("p");
  line.textContent = "You did not agree to the disclaimer, so Quelvarin does not run. Reload the page to see it again.";
  document.body.append(line);
}

// The disclaimer; on the first visit agreeing keeps the settings from then
// on. Gives whether the user agreed.
export function runWelcome(firstRun) {
  return new Promise((resolve) => {
    const box = $("welcome");
    box.returnValue = "";
    box.addEventListener("close", () => {
      const agreed = box.returnValue === "agree";
      if (!agreed) endPage();
      else if (firstRun) {
        allowStoring(true);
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
    const fits = [...text].every((c) => engine()._quelvarin_fits_windows1252(c.codePointAt(0)));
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
  return withString(text, (pointer) => engine()._quelvarin_set_caption(which, pointer));
}

function caption(which) {
  const q = engine();
  return q.UTF8ToString(q._quelvarin_caption(which));
}

function openChangeText() {
  textDialog.top = caption(C.captions.TOP);
  textDialog.bottom = caption(C.captions.BOTTOM);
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
    beforeUserChange();
    setCaption(C.captions.TOP, textDialog.top);
    setCaption(C.captions.BOTTOM, textDialog.bottom);
    box.close();
    changed();
  });
  $("text-cancel").addEventListener("click", () => box.close());
  $("default-text").addEventListener("click", async () => {
    await readCaptionEdits();  // a failed check shows its message; the defaults go in regardless
    textDialog.top = caption(C.captions.DEFAULT_TOP);
    textDialog.bottom = caption(C.captions.DEFAULT_BOTTOM);
    setCaptionEdits();
  });
  $("set-default-text").addEventListener("click", async () => {
    await readCaptionEdits();  // the edits become the defaults regardless
    beforeUserChange();
    setCaption(C.captions.DEFAULT_TOP, textDialog.top);
    setCaption(C.captions.DEFAULT_BOTTOM, textDialog.bottom);
    storeSettings();
    setCaptionEdits();
  });
}

export function setUpDialogs() {
  setUpChangeText();
  addCommand("APP_ABOUT", () => $("about").showModal());
  addCommand("OPTIONS_CHANGE_TEXT", openChangeText);
  addCommand("HELP_WELCOME", () => runWelcome(false));
}
