// The address: #pattern=NAME|CODE chooses the pattern, #fill shows the view
// alone over the whole viewport. Other rooms of the page take parts of their
// own with onAddressPart. A part that cannot be read is left out, and the
// status line says so.
import { engine, withName } from "./engine.js";
import { quoted, setAddressNote } from "./status.js";
import { setFill } from "./view.js";

// Parts by name: each a function of the part's decoded value.
const parts = new Map();

export function onAddressPart(name, apply) {
  parts.set(name, apply);
}

function parsePattern(value) {
  const q = engine();
  const valid = q._malloc(4);
  try {
    const code = withName(value, (text) => q._quelvarin_parse_pattern(text, valid));
    return code !== null && q.HEAP32[valid >> 2] === 1 ? code : null;
  } finally {
    q._free(valid);
  }
}

onAddressPart("pattern", (value) => {
  const code = parsePattern(value);
  if (code === null) return "No pattern is called " + quoted(value) + ".";
  engine()._quelvarin_set_pattern(code);
  return "";
});

// Applies the address; true when it chose something that is kept (a pattern).
// What was wrong with it stays in the status line, after the standing
// message, until the address changes; an address that is all good says
// nothing, so a bad one before it is no longer named.
export function applyAddress() {
  let chose = false;
  let wantsFill = false;
  const problems = [];
  for (const part of location.hash.replace(/^#/, "").split("&").filter(Boolean)) {
    const equals = part.indexOf("=");
    const key = equals < 0 ? part : part.slice(0, equals);
    const raw = equals < 0 ? "" : part.slice(equals + 1);
    if (key === "fill") {
      wantsFill = true;
      continue;
    }
    const apply = parts.get(key);
    if (!apply) continue;
    let value;
    try {
      value = decodeURIComponent(raw);
    } catch (e) {
      problems.push("The address part " + quoted(part) + " is not valid percent-encoding; it is left out.");
      continue;
    }
    const problem = apply(value);
    if (problem) problems.push(problem);
    else if (key === "pattern") chose = true;
  }
  setFill(wantsFill);
  setAddressNote(problems.join(" "));
  return chose;
}
