#include "app/latin_letter.h"

#include <memory>

namespace app {
namespace {

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const { Free(p); }
};
using Context = std::unique_ptr<xkb_context, Deleter<xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Deleter<xkb_keymap_unref>>;

// The symbol of a key without Shift or any other level chosen. A key with
// fewer layouts than the keymap wraps around, as xkb does when typing.
xkb_keysym_t BaseSymbol(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t layout)
{
    const xkb_layout_index_t count = xkb_keymap_num_layouts_for_key(keymap, key);
    if (count == 0) return XKB_KEY_NoSymbol;
    layout %= count;
    const xkb_keysym_t* symbols = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, key, layout, 0, &symbols) != 1) return XKB_KEY_NoSymbol;
    return symbols[0];
}

bool HasLatinLetters(xkb_keymap* keymap, xkb_layout_index_t layout)
{
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap);
         ++key) {
        if (LatinLetterOfSymbol(BaseSymbol(keymap, key, layout)) != 0) return true;
    }
    return false;
}

// The letter of the key with the same name ("AC09") on the US layout.
char UsLetter(xkb_keymap* keymap, xkb_keycode_t keycode)
{
    const char* name = xkb_keymap_key_get_name(keymap, keycode);
    if (name == nullptr) return 0;
    const Context context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context) return 0;
    const xkb_rule_names us{nullptr, nullptr, "us", nullptr, nullptr};
    const Keymap usKeymap(xkb_keymap_new_from_names(context.get(), &us, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!usKeymap) return 0;
    const xkb_keycode_t usKey = xkb_keymap_key_by_name(usKeymap.get(), name);
    if (usKey == XKB_KEYCODE_INVALID) return 0;
    return LatinLetterOfSymbol(BaseSymbol(usKeymap.get(), usKey, 0));
}

}  // namespace

char LatinLetterOfSymbol(xkb_keysym_t symbol)
{
    if (symbol >= XKB_KEY_a && symbol <= XKB_KEY_z) return static_cast<char>('A' + (symbol - XKB_KEY_a));
    if (symbol >= XKB_KEY_A && symbol <= XKB_KEY_Z) return static_cast<char>('A' + (symbol - XKB_KEY_A));
    return 0;
}

char LatinLetterOfKey(xkb_keymap* keymap, xkb_keycode_t keycode)
{
    if (keymap == nullptr || xkb_keymap_key_get_name(keymap, keycode) == nullptr) return 0;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap);
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
        if (!HasLatinLetters(keymap, layout)) continue;
        return LatinLetterOfSymbol(BaseSymbol(keymap, keycode, layout));
    }
    return UsLetter(keymap, keycode);
}

}  // namespace app
