// The menu and the toolbar: their buttons, what each command does, and which
// buttons show pressed. A room of the page adds its own commands with
// addCommand, and the buttons that name them in index.html run them.
import { engine, changed } from "./engine.js";
import { ID, PATTERN_OF } from "./ids.js";
import { hasString, prompt, showStatus, tooltip } from "./status.js";
import { openSettingsFile, saveSettingsFile } from "./storage.js";
import { setMessage } from "./status.js";
import { openFullScreen } from "./view.js";

const $ = (id) => document.getElementById(id);
const BUTTONS = "#menu button, #toolbar button";

// Commands by what a button's data-command names: each a function.
const handlers = new Map();

export function addCommand(name, run) {
  handlers.set(String(name), run);
}

// The settings commands: each changes the record, then the page shows it.
function settingsCommand(id) {
  const q = engine();
  if (id in PATTERN_OF) q._quelvarin_set_pattern(PATTERN_OF[id]);
  else if (id === ID.RED) q._quelvarin_toggle_channel(0);
  else if (id === ID.GREEN) q._quelvarin_toggle_channel(1);
  else if (id === ID.BLUE) q._quelvarin_toggle_channel(2);
  else if (id === ID.TEXT) q._quelvarin_toggle_text();
  else if (id === ID.THICK_LINES) q._quelvarin_toggle_thick_lines();
  else return;
  changed();
}

export function runCommand(name) {
  const run = handlers.get(String(name));
  if (run) run();
  else settingsCommand(Number(name));
}

export function updateToolbar() {
  const q = engine();
  if (!q) return;
  const pattern = q._quelvarin_state(0);
  for (const button of document.querySelectorAll(BUTTONS)) {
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

export function setUpToolbar() {
  addCommand("save", saveSettingsFile);
  addCommand("open", () => $("open-file").click());
  addCommand(ID.FULL_SCREEN, openFullScreen);
  for (const button of document.querySelectorAll(BUTTONS)) {
    const id = Number(button.dataset.command);
    if (button.dataset.image) {
      const image = document.createElement("img");
      image.src = "images/" + button.dataset.image + ".png";
      image.alt = tooltip(id);
      image.width = 16;
      image.height = 15;
      button.append(image);
    }
    if (hasString(id)) button.title = tooltip(id);
    button.addEventListener("mouseenter", () => showStatus(prompt(id)));
    button.addEventListener("mouseleave", () => showStatus());
    button.addEventListener("focus", () => showStatus(prompt(id)));
    button.addEventListener("blur", () => showStatus());
    button.addEventListener("click", () => runCommand(button.dataset.command));
  }
  $("open-file").addEventListener("change", () => {
    const file = $("open-file").files[0];
    if (file) openSettingsFile(file).catch((e) => setMessage(file.name + ": " + e.message));
    $("open-file").value = "";
  });
}
