// The one table from SDL keys to virtual-key codes. Letters and digits go by
// keycode, so shortcuts follow the user's layout; every other key by
// scancode. Left and right Shift, Ctrl and Alt (AltGr too) give the generic
// 0x10, 0x11 and 0x12 only.
#include "platform/window/registry.h"
#include "platform/win/virtualKeys.h"

#include <SDL.h>

namespace plat::window::detail {

namespace {

struct ScanEntry {
    SDL_Scancode scancode;
    int vk;
};

// Searched from the top, and the first match wins. Several scancodes may share a code, as both
// Enter keys do, so the result does not tell which key was pressed. Letters, digits, function keys
// and keypad digits are missing because virtualKeyFor works them out from ranges.
constexpr ScanEntry scanTable[] = {
    {SDL_SCANCODE_RETURN, win::VK_RETURN},
    {SDL_SCANCODE_KP_ENTER, win::VK_RETURN},
    {SDL_SCANCODE_ESCAPE, win::VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, win::VK_BACK},
    {SDL_SCANCODE_TAB, win::VK_TAB},
    {SDL_SCANCODE_SPACE, win::VK_SPACE},
    {SDL_SCANCODE_MINUS, win::VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, win::VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, win::VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, win::VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, win::VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, win::VK_OEM_5},
    {SDL_SCANCODE_SEMICOLON, win::VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, win::VK_OEM_7},
    {SDL_SCANCODE_GRAVE, win::VK_OEM_3},
    {SDL_SCANCODE_COMMA, win::VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, win::VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, win::VK_OEM_2},
    {SDL_SCANCODE_NONUSBACKSLASH, win::VK_OEM_102},
    {SDL_SCANCODE_CAPSLOCK, win::VK_CAPITAL},
    {SDL_SCANCODE_PRINTSCREEN, win::VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, win::VK_SCROLL},
    {SDL_SCANCODE_PAUSE, win::VK_PAUSE},
    {SDL_SCANCODE_INSERT, win::VK_INSERT},
    {SDL_SCANCODE_HOME, win::VK_HOME},
    {SDL_SCANCODE_PAGEUP, win::VK_PRIOR},
    {SDL_SCANCODE_DELETE, win::VK_DELETE},
    {SDL_SCANCODE_END, win::VK_END},
    {SDL_SCANCODE_PAGEDOWN, win::VK_NEXT},
    {SDL_SCANCODE_RIGHT, win::VK_RIGHT},
    {SDL_SCANCODE_LEFT, win::VK_LEFT},
    {SDL_SCANCODE_DOWN, win::VK_DOWN},
    {SDL_SCANCODE_UP, win::VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, win::VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, win::VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, win::VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, win::VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, win::VK_ADD},
    {SDL_SCANCODE_KP_PERIOD, win::VK_DECIMAL},
    {SDL_SCANCODE_KP_DECIMAL, win::VK_DECIMAL},
    {SDL_SCANCODE_APPLICATION, win::VK_APPS},
    {SDL_SCANCODE_HELP, win::VK_HELP},
    {SDL_SCANCODE_SELECT, win::VK_SELECT},
    {SDL_SCANCODE_CLEAR, win::VK_CLEAR},
    {SDL_SCANCODE_LCTRL, win::VK_CONTROL},
    {SDL_SCANCODE_RCTRL, win::VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, win::VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, win::VK_SHIFT},
    {SDL_SCANCODE_LALT, win::VK_MENU},
    {SDL_SCANCODE_RALT, win::VK_MENU},
    {SDL_SCANCODE_MODE, win::VK_MENU},
    {SDL_SCANCODE_LGUI, win::VK_LWIN},
    {SDL_SCANCODE_RGUI, win::VK_RWIN},
};

} // namespace

// Tries the keycode first, then the scancode ranges, then scanTable. The order matters: a key that
// the user's layout makes a letter or digit must be settled before its position is looked at.
int virtualKeyFor(int scancode, int keycode)
{
    // SDL gives letters in lower case: 'q' is 0x71, which unchanged would read as VK_F1 + 1, and
    // becomes 0x51. On a French layout the key in the US Q position arrives as 'a' and gives 0x41.
    if (keycode >= 'a' && keycode <= 'z')
        return keycode - 'a' + 'A';
    if (keycode >= '0' && keycode <= '9')
        return keycode;
    // On a Russian layout the key in the A position has a Cyrillic keycode above 0x7F, so its
    // place decides and it gives 0x41.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z && keycode > 0x7F)
        return 'A' + (scancode - SDL_SCANCODE_A); // a letter key with a non-ASCII symbol
    // Reached when the layout puts a symbol on the unshifted digit key, as the French one does.
    // SDL numbers this row 1 to 9 and then 0, so 0 needs its own test.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0)
        return '0';
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return win::VK_F1 + (scancode - SDL_SCANCODE_F1);
    // SDL's F13 does not follow its F12, while the virtual keys run on: F13 gives 0x70 + 12 = 0x7C
    // and F24 gives 0x87.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return win::VK_F1 + 12 + (scancode - SDL_SCANCODE_F13);
    // SDL puts keypad 0 after 9, the virtual keys put it before 1; keypad 5 gives 0x60 + 1 + 4 =
    // 0x65. Num Lock plays no part.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return win::VK_NUMPAD0 + 1 + (scancode - SDL_SCANCODE_KP_1);
    if (scancode == SDL_SCANCODE_KP_0)
        return win::VK_NUMPAD0;
    for (const auto& e : scanTable)
        if (e.scancode == scancode)
            return e.vk;
    // 0 means no virtual key; translateEvent then drops the event.
    return 0;
}

} // namespace plat::window::detail
