// Asks SDL for its own message box on the X server of DISPLAY, as the
// program asks for one: the X11 video driver, a window of its own as the
// box's owner (without an owner SDL would go on to a zenity box of its
// own), the title given as the only argument. SDL shows the box from a
// forked copy and waits for it, so whoever runs this looks for the title on
// the screen and ends the process group; when SDL cannot show the box (its
// X11 box needs a core font it can have at 12 points), the call fails at
// once and this prints why and ends with code 3. Code 4: no video at all.
#include <SDL.h>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("no video: %s\n", SDL_GetError());
        std::fflush(stdout);
        ::_exit(4);
    }
    SDL_Window* owner = SDL_CreateWindow("owner", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    if (!owner) {
        std::printf("no window: %s\n", SDL_GetError());
        std::fflush(stdout);
        ::_exit(4);
    }
    SDL_MessageBoxButtonData button{
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "OK"};
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = owner;
    box.title = argv[1];
    box.message = "Can SDL show its own box here?";
    box.numbuttons = 1;
    box.buttons = &button;
    int answer = 0;
    if (SDL_ShowMessageBox(&box, &answer) != 0) {
        std::printf("SDL cannot show its box: %s\n", SDL_GetError());
        std::fflush(stdout);
        ::_exit(3);
    }
    // Answered: it was shown.
    ::_exit(0);
}
