// The WebAssembly module and the one settings record inside it: what the
// rest of the page calls to draw, to run commands and keys, and to move
// strings and bytes in and out of the module's memory.
import createQuelvarin from "./quelvarin.mjs";

let q = null;

// The numbers the page names (command ids, key results, caption numbers),
// as the module gives them: the page writes none of them out itself.
export let C = null;

export async function loadEngine() {
  q = await createQuelvarin({ printErr: (text) => console.warn(text) });
  C = JSON.parse(q.UTF8ToString(q._quelvarin_constants()));
  return q;
}

export function engine() {
  return q;
}

// Calls `use` with a UTF-8 copy of `text` in the module's memory.
export function withString(text, use) {
  const size = q.lengthBytesUTF8(text) + 1;
  const pointer = q._malloc(size);
  if (!pointer) throw new Error("out of memory");
  q.stringToUTF8(text, pointer, size);
  try {
    return use(pointer);
  } finally {
    q._free(pointer);
  }
}

// Calls `use` with a UTF-8 copy of `name` for the module, which reads a name
// up to its first NUL; a name with a NUL in it names nothing, and gives null
// without a call, so "grid\0junk" is never taken for "grid".
export function withName(name, use) {
  return name.includes("\0") ? null : withString(name, use);
}

// --- What changes the settings ------------------------------------------------

const changeListeners = [];

// `listener(byUser)` runs after every change of the settings: byUser is false
// when the change came from elsewhere (another tab) and is only to be shown.
export function onChange(listener) {
  changeListeners.push(listener);
}

// The user changed the settings: every listener hears of it.
export function changed() {
  for (const listener of changeListeners) listener(true);
}

// The settings changed elsewhere: show them, keep nothing.
export function changedElsewhere() {
  for (const listener of changeListeners) listener(false);
}
