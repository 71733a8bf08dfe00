// The extras: solid colours, the checkerboards and the gamma chart, from the
// Extras menu or the address (#extra=NAME), drawn one to one in the canvas's
// device pixels. They change no settings, and nothing of them is stored.
import { onAddressPart } from "./address.js";
import { addCommand } from "./commands.js";
import { C, engine, withName } from "./engine.js";
import { quoted } from "./status.js";
import { closeFullScreen, fullScreen, inFullScreen, openFullScreen, requestDraw, setPictureSource } from "./view.js";

const $ = (id) => document.getElementById(id);

let state = 0;              // five ints in the module's memory while an extra shows
let inFullScreenOnly = false;  // opened from the menu: leaving full screen ends it

export function extraShown() {
  return state !== 0;
}

// The extra that `name` names (colours, checkerboard, checkerboard-2, gamma),
// or null.
export function parseExtra(name) {
  const extra = withName(name, (text) => engine()._quelvarin_parse_extra(text));
  return extra !== null && extra >= 0 ? extra : null;
}

// Shows `extra` from its first colour with every channel on.
export function showExtra(extra) {
  const q = engine();
  if (!state) state = q._malloc(5 * 4);
  q._quelvarin_start_extra(state, extra);
  setPictureSource((width, height) => engine()._quelvarin_draw_extra(width, height, state));
  requestDraw();
}

// Back to the pattern; an address that named the extra names it no more.
export function endExtra() {
  if (!state) return;
  engine()._free(state);
  state = 0;
  inFullScreenOnly = false;
  setPictureSource(null);
  if (/(^#|&)extra=/.test(location.hash)) {
    const fill = /(^#|&)fill(&|$)/.test(location.hash);
    history.replaceState(null, "", location.pathname + location.search + (fill ? "#fill" : ""));
  }
  if (inFullScreen()) closeFullScreen();
  else requestDraw();
}

// A key while an extra shows: the extras' own table. True when it was taken.
export function extraKey(vk) {
  if (!state) return false;
  const result = engine()._quelvarin_extra_key(vk, state);
  if (result === C.keys.REPAINT) requestDraw();
  else if (result === C.keys.CLOSE_FULL_SCREEN) endExtra();
  return true;
}

// #extra=NAME shows the extra in the view (#fill: over the whole viewport);
// an address without it ends the one it showed.
onAddressPart("extra", (value) => {
  const extra = parseExtra(value);
  if (extra === null) return "No extra is called " + quoted(value) + ".";
  showExtra(extra);
  return "";
});

// --- The Extras menu ----------------------------------------------------------

function menuItems() {
  return [...$("extras-menu").querySelectorAll("button")];
}

function openMenu() {
  const button = document.querySelector('#menu [data-command="extras"]');
  const menu = $("extras-menu");
  const box = button.getBoundingClientRect();
  menu.style.left = box.left + "px";
  menu.style.top = box.bottom + "px";
  menu.hidden = false;
  button.setAttribute("aria-expanded", "true");
  menuItems()[0].focus();
}

function closeMenu(focusButton) {
  const button = document.querySelector('#menu [data-command="extras"]');
  $("extras-menu").hidden = true;
  button.setAttribute("aria-expanded", "false");
  if (focusButton) button.focus();
}

function choose(name) {
  closeMenu(false);
  const extra = parseExtra(name);
  if (extra === null) return;
  showExtra(extra);
  inFullScreenOnly = true;
  openFullScreen();
}

export function setUpExtras() {
  window.addEventListener("hashchange", () => { if (!/(^#|&)extra=/.test(location.hash)) endExtra(); });
  addCommand("extras", () => ($("extras-menu").hidden ? openMenu() : closeMenu(true)));
  for (const item of menuItems()) item.addEventListener("click", () => choose(item.dataset.extra));
  $("extras-menu").addEventListener("keydown", (event) => {
    const items = menuItems();
    const at = items.indexOf(document.activeElement);
    if (event.key === "Escape") closeMenu(true);
    else if (event.key === "ArrowDown") items[(at + 1) % items.length].focus();
    else if (event.key === "ArrowUp") items[(at + items.length - 1) % items.length].focus();
    else return;
    event.preventDefault();
    event.stopPropagation();
  });
  document.addEventListener("pointerdown", (event) => {
    if (!$("extras-menu").hidden && !event.target.closest("#extras-menu, #menu [data-command=\"extras\"]")) {
      closeMenu(false);
    }
  });
  // A left click closes an extra, as any closing key does.
  $("view").addEventListener("click", (event) => { if (event.button === 0 && state) endExtra(); });
  // An extra chosen from the menu lives in full screen.
  document.addEventListener("fullscreenchange", () => { if (state && inFullScreenOnly && !fullScreen()) endExtra(); });
}
