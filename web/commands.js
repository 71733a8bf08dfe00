// The menu and the toolbar: their buttons, what each command does, and which
// buttons show pressed. A button's data-command names its command: a name the
// module gives an id for, or one a room of the page added with addCommand.
import { C, changed, engine } from "./engine.js";
import { hasString, prompt, setMessage, showStatus, tooltip } from "./status.js";
import { beforeUserChange, openSettingsFile, saveSettingsFile } from "./storage.js";
import { openFullScreen } from "./view.js";

const $ = (id) => document.getElementById(id);
const BUTTONS = "#menu button, #toolbar button";

// The page's own commands by name: each a function.
const handlers = new Map();

export function addCommand(name, run) {
  handlers.set(name, run);
}

// The command id a name stands for, or null.
export function commandId(name) {
  return C && Object.prototype.hasOwnProperty.call(C.commands, name) ? C.commands[name] : null;
}

export function runCommand(name) {
  const run = handlers.get(name);
  if (run) return run();
  const id = commandId(name);
  if (id === null) return;
  // A settings command changes the record that is stored, as it is now.
  beforeUserChange();
  if (engine()._quelvarin_command(id)) changed();
}

export function updateToolbar() {
  const q = engine();
  if (!q) return;
  for (const button of document.querySelectorAll(BUTTONS)) {
    const id = commandId(button.dataset.command);
    const pressed = id === null ? -1 : q._quelvarin_checked(id);
    if (pressed >= 0) button.setAttribute("aria-pressed", String(pressed === 1));
  }
}

// Sets up one button: its image, its tooltip and prompt, and its command.
export function setUpButton(button) {
  const id = commandId(button.dataset.command);
  if (button.dataset.image) {
    const image = document.createElement("img");
    image.src = "images/" + button.dataset.image + ".png";
    image.alt = id !== null ? tooltip(id) : "";
    image.width = 16;
    image.height = 15;
    button.append(image);
  }
  if (id !== null && hasString(id)) button.title = tooltip(id);
  const status = () => showStatus(id !== null ? prompt(id) : "");
  button.addEventListener("mouseenter", status);
  button.addEventListener("mouseleave", () => showStatus());
  button.addEventListener("focus", status);
  button.addEventListener("blur", () => showStatus());
  button.addEventListener("click", () => runCommand(button.dataset.command));
}

export function setUpToolbar() {
  addCommand("save", saveSettingsFile);
  addCommand("open", () => $("open-file").click());
  addCommand("VIEW_FULLSCREEN", openFullScreen);
  for (const button of document.querySelectorAll(BUTTONS)) setUpButton(button);
  $("open-file").addEventListener("change", () => {
    const file = $("open-file").files[0];
    if (file) openSettingsFile(file).catch((e) => setMessage(file.name + ": " + e.message));
    $("open-file").value = "";
  });
}
