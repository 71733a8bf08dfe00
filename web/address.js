// The address: #pattern=NAME|CODE chooses the pattern, #extra=NAME shows an
// extra instead, #fill shows the view alone over the whole viewport.
import { engine, withString } from "./engine.js";
import { endExtra, parseExtra, showExtra } from "./extras.js";
import { setMessage } from "./status.js";
import { setFill } from "./view.js";

function parsePattern(value) {
  const q = engine();
  const valid = q._malloc(4);
  try {
    const code = withString(value, (text) => q._quelvarin_parse_pattern(text, valid));
    return q.HEAP32[valid >> 2] === 1 ? code : null;
  } finally {
    q._free(valid);
  }
}

export function applyAddress() {
  const parts = location.hash.replace(/^#/, "").split("&").filter(Boolean);
  let wantsFill = false;
  let extra = null;
  for (const part of parts) {
    const [key, ...rest] = part.split("=");
    const value = decodeURIComponent(rest.join("="));
    if (key === "fill") wantsFill = true;
    else if (key === "pattern") {
      const code = parsePattern(value);
      if (code !== null) engine()._quelvarin_set_pattern(code);
      else setMessage("No pattern is called \u201C" + value + "\u201D.");
    } else if (key === "extra") {
      extra = parseExtra(value);
      if (extra === null) setMessage("No extra is called \u201C" + value + "\u201D.");
    }
  }
  setFill(wantsFill);
  if (extra !== null) showExtra(extra);
  else endExtra();
}
