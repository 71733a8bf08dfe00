// The WebAssembly module and the one settings record inside it: what the
// rest of the page calls to draw, to run commands and keys, and to move
// strings and bytes in and out of the module's memory.
import createQuelvarin from "./quelvarin.mjs";

let q = null;

export async function loadEngine() {
  q = await createQuelvarin({ printErr: (text) => console.warn(text) });
  return q;
}

export function engine() {
  return q;
}

// Calls `use` with a UTF-8 copy of `text` in the module's memory.
export function withString(text, use) {
  const size = q.lengthBytesUTF8(text) + 1;
  const pointer = q._malloc(size);
  q.stringToUTF8(text, pointer, size);
  try {
    return use(pointer);
  } finally {
    q._free(pointer);
  }
}

// --- What changes the settings ------------------------------------------------

const changeListeners = [];

// `listener` runs after every change of the settings.
export function onChange(listener) {
  changeListeners.push(listener);
}

// The settings changed: every listener hears of it.
export function changed() {
  for (const listener of changeListeners) listener();
}
