// The address: #pattern=NAME|CODE chooses the pattern, #fill shows the view
// alone over the whole viewport. Other rooms of the page take parts of their
// own with onAddressPart. A part that cannot be read is left out, and the
// status line says so.
import { engine, withString } from "./engine.js";
import { addMessage, quoted, setMessage } from "./status.js";
import { setFill } from "./view.js";

// Parts by name: each a function of the part's decoded value.
const parts = new Map();

export function onAddressPart(name, apply) {
  parts.set(name, apply);
}

function parsePattern(value) {
  if (value.includes("\0")) return null;  // the module reads up to the first NUL
  const q = engine();
  const valid = q._malloc(4);
  try {
    const code = withString(value, (text) => q._quelvarin_parse_pattern(text, valid));
    return q.HEAP32[valid >> 2] === 1 ? code : null;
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
// What was wrong with it goes after the standing message as the page starts,
// and replaces it when the address changes later.
export function applyAddress(starting) {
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
  if (problems.length) {
    if (!starting) setMessage("");
    for (const problem of problems) addMessage(problem);
  }
  return chose;
}
