#include "app/platform/latin_letter.h"

#include <string_view>

namespace app {
namespace {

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

// The letter keys of a US keyboard by xkb key name: the rows AD, AC and AB,
// each from its key 01 on the left.
struct UsRow {
    std::string_view row;
    std::string_view letters;
};
constexpr UsRow kUsRows[] = {
    {"AD", "QWERTYUIOP"},
    {"AC", "ASDFGHJKL"},
    {"AB", "ZXCVBNM"},
};

// The letter of the key with the same name ("AC09") on the US layout.
char UsLetter(xkb_keymap* keymap, xkb_keycode_t keycode)
{
    const std::string_view name = xkb_keymap_key_get_name(keymap, keycode);
    if (name.size() != 4 || name[2] < '0' || name[2] > '9' || name[3] < '0' || name[3] > '9') return 0;
    const std::size_t index = static_cast<std::size_t>((name[2] - '0') * 10 + (name[3] - '0'));
    for (const UsRow& row : kUsRows) {
        if (name.substr(0, 2) == row.row && index >= 1 && index <= row.letters.size())
            return row.letters[index - 1];
    }
    return 0;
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
