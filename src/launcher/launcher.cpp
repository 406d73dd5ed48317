/*
 * Draws the launcher window afresh each frame and finds clicks while drawing: a button is painted
 * and tested against the pointer in the same call. Event handling only records the pointer
 * position and a few flags; drawing a frame acts on them, clears the flags and returns whether to
 * go on, play or quit. So the events of a frame have to be handled before it is drawn, and
 * presenting it is left to the caller. A picked folder arrives through the hand-off, and the scale
 * and fullscreen choices go straight into the caller's settings.
 */
#include "launcher/launcher.h"

#include <cstdint>

#include "launcher/folder_hand_off.h"
#include "launcher/folders.h"
#include "launcher/installer.h"
#include "overlay/ui_font.h"

namespace {

// Both the painted box and the hit test in draw_button use this, so they cannot drift apart.
constexpr float button_height = 26;

constexpr u32 background_fill = 0x1A0C0A;
constexpr u32 panel_fill = 0x5A0F0C;
constexpr u32 gold = 0xD8B060;  // outlines, the title and the heading
constexpr u32 muted = 0xA89888;

struct ButtonLook {
    u32 fill, hovered_fill, outline, label;
};
constexpr ButtonLook normal_look = {panel_fill, 0x7A2A22, gold, Launcher::text_colour};
constexpr ButtonLook accent_look = {0xC89C48, 0xE8C070, gold, 0x200A06};
constexpr ButtonLook disabled_look = {0x2A1A16, 0x2A1A16, 0x6A5A4A, muted};

// One line of the install panel. draw_text does not wrap, so longer messages are split into two of
// these by hand.
struct PanelLine {
    const char* text;
    u32 colour;
};

// Colours are 0xRRGGBB and each cast keeps the low byte: gold, 0xD8B060, gives red 0xD8, green
// 0xB0 and blue 0x60.
void set_colour(SDL_Renderer* renderer, u32 rgb) {
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                           static_cast<Uint8>(rgb), SDL_ALPHA_OPAQUE);
}

// All 95 glyphs side by side, opaque white where a bit is set and transparent elsewhere, so
// that colour modulation gives the text its colour.
SDL_Texture* make_glyph_texture(SDL_Renderer* renderer) {
    SDL_Surface* surface =
        SDL_CreateSurface(ui_font_glyphs * ui_font_width, ui_font_height, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    for (int k = 0; k < ui_font_glyphs; ++k)
        for (int row = 0; row < ui_font_height; ++row) {
            // One byte per glyph row, the highest bit being the leftmost pixel; glyph k starts at
            // byte k * ui_font_height.
            const u8 bits = ui_font[static_cast<std::size_t>(k * ui_font_height + row)];
            // The pitch is in bytes and may include padding, so the row is found in bytes before
            // the cast to pixels.
            auto* line = reinterpret_cast<u32*>(static_cast<u8*>(surface->pixels) + row * surface->pitch);
            for (int column = 0; column < ui_font_width; ++column)
                line[k * ui_font_width + column] = bits & (0x80 >> column) ? 0xFFFFFFFFu : 0;
        }
    // The texture gets its own copy of the pixels, so the surface can go at once.
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_DestroySurface(surface);
    if (texture)
        SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
    return texture;
}

}  // namespace

// The renderer, the window and the settings are borrowed. The renderer must outlive the launcher,
// because the glyph texture belongs to it.
Launcher::Launcher(SDL_Renderer* renderer, SDL_Window* parent, LaunchSettings& settings)
    : renderer(renderer), parent(parent), settings(settings) {
    SDL_SetRenderLogicalPresentation(renderer, width, height, SDL_LOGICAL_PRESENTATION_LETTERBOX);
    SDL_SetRenderVSync(renderer, 1);  // the launcher's only pacing
    glyphs = make_glyph_texture(renderer);
}

Launcher::~Launcher() {
    if (glyphs)
        SDL_DestroyTexture(glyphs);
}

// Pointer positions are stored as they come and later compared with logical coordinates, so mouse
// events must already be converted to the renderer's coordinates.
void Launcher::handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
        quit_asked = true;
        break;
    case SDL_EVENT_MOUSE_MOTION:
        pointer_x = event.motion.x;
        pointer_y = event.motion.y;
        break;
    case SDL_EVENT_MOUSE_BUTTON_UP:
        // A click counts where the button is released, so a press dragged off a button is no click.
        if (event.button.button == SDL_BUTTON_LEFT) {
            // Stays set until the end of the next drawn frame, where the button under the release
            // point picks it up.
            clicked = true;
            pointer_x = event.button.x;
            pointer_y = event.button.y;
        }
        break;
    case SDL_EVENT_KEY_DOWN:
        if (event.key.key == SDLK_ESCAPE)
            quit_asked = true;
        else if (event.key.key == SDLK_RETURN && is_installed())
            enter_pressed = true;
        break;
    // A gamepad plays as Return does (South) and quits as Escape does (East, Back).
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        if (event.gbutton.button == SDL_GAMEPAD_BUTTON_EAST || event.gbutton.button == SDL_GAMEPAD_BUTTON_BACK)
            quit_asked = true;
        else if (event.gbutton.button == SDL_GAMEPAD_BUTTON_SOUTH && is_installed())
            enter_pressed = true;
        break;
    default:
        break;
    }
}

// The text stays on screen, drawn each frame, until another call replaces it.
void Launcher::show_status(std::string text, u32 colour) {
    status = std::move(text);
    status_colour = colour;
}

Launcher::Outcome Launcher::draw_frame() {
    // A picked folder first shows "Installing..." for a frame; the next frame installs, which
    // holds the window still until the installer returns.
    if (std::optional<std::string> picked = take_picked_folder()) {
        // A folder picked while an install is still pending replaces the earlier one and puts the
        // install off by another frame.
        chosen_folder = std::move(*picked);
        show_status("Installing...", text_colour);
        install_pending = true;
    } else if (install_pending) {
        const std::string problem = install_game(chosen_folder);
        if (problem.empty())
            show_status("Installed. The English patch is applied.", success_colour);
        else
            show_status(problem, failure_colour);
        install_pending = false;
    } else if (take_dialog_failure()) {
        show_status("No folder dialog: install zenity, or use --install", failure_colour);
    }
    // Asked after the install step, so the frame that installs already shows the new state and
    // enables Play.
    const bool installed = is_installed();

    fill(0, 0, width, height, background_fill);
    draw_text("QUORVEX II", 200, 34, gold, 3);
    draw_centred("English translation", 92, text_colour);
    draw_install_state(installed);

    // Play wins over quit however each was asked for: the buttons set this first, then the keys
    // may change it.
    Outcome outcome = Outcome::go_on;
    // The dialog call returns at once; the choice reaches take_picked_folder in some later frame.
    if (draw_button("Choose game folder...", 76, 236, 220, false, !install_pending))
        SDL_ShowOpenFolderDialog(hand_over_picked_folder, nullptr, parent, nullptr, false);
    draw_text("Window size", 76, 280, muted);
    // 64-bit: a scale from the command line may be anything up to the int range.
    const std::string size = std::to_string(std::int64_t{640} * settings.scale) + " x " +
                             std::to_string(std::int64_t{400} * settings.scale);
    // Steps through 1, 2, 3, 4 and back to 1; a larger scale from the command line rejoins the
    // cycle, 7 becoming 4. The label was built before the click, so the new size shows from the
    // next frame.
    if (draw_button(size, 220, 276, 140, false, !settings.fullscreen))
        settings.scale = settings.scale % 4 + 1;
    draw_text("Display", 76, 312, muted);
    if (draw_button(settings.fullscreen ? "Fullscreen" : "Window", 220, 308, 140, false, true))
        settings.fullscreen = !settings.fullscreen;
    if (draw_button("Play", 444, 236, 120, true, !install_pending && installed))
        outcome = Outcome::play;
    // draw_button stands first in the condition because it also paints: after a failed test on its
    // left, the button would vanish for that frame.
    if (draw_button("Quit", 444, 276, 120, false, true) && outcome != Outcome::play)
        outcome = Outcome::quit;
    draw_text(status, 76, 346, status_colour);
    draw_centred("Lanternfall  -  Alt+Enter: fullscreen in game", 376, muted);

    // Return (which needs the game installed) plays even when Escape came in the same frame.
    if (enter_pressed)
        outcome = Outcome::play;
    else if (quit_asked && outcome == Outcome::go_on)
        outcome = Outcome::quit;
    // Without this, one click would press its button again in every following frame.
    clicked = quit_asked = enter_pressed = false;
    return outcome;
}

void Launcher::draw_install_state(bool installed) {
    fill(60, 128, 520, 96, panel_fill);
    outline(60, 128, 520, 96, gold);
    draw_text("Game files", 76, 140, gold);
    PanelLine first, second;
    if (installed) {
        first = {"Installed, English patch applied.", success_colour};
        second = {"Choose the folder again to reinstall (saves are kept).", muted};
    } else if (needs_update()) {
        first = {"New version of the English patch. Choose your game", gold};
        second = {"folder again to update (saves are kept).", gold};
    } else {
        first = {"Not installed. Choose the folder of your own copy of", text_colour};
        second = {"Quorvex II, the Taiwanese DOS release (QRX.EXE).", text_colour};
    }
    draw_text(first.text, 76, 162, first.colour);
    draw_text(second.text, 76, 184, second.colour);
}

// Each byte takes one cell of equal width, with no wrapping or clipping; x and y are the top left
// corner of the first.
void Launcher::draw_text(std::string_view text, float x, float y, u32 colour, int scale) {
    // The colour stays with the shared texture, so every call sets its own.
    SDL_SetTextureColorMod(glyphs, static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                           static_cast<Uint8>(colour));
    const float side = static_cast<float>(ui_font_width * scale);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Through unsigned char, since a plain char may be negative for bytes above 127.
        const int glyph = ui_glyph_index(static_cast<unsigned char>(text[i]));
        const SDL_FRect source = {static_cast<float>(glyph * ui_font_width), 0,
                                  static_cast<float>(ui_font_width), static_cast<float>(ui_font_height)};
        const SDL_FRect target = {x + static_cast<float>(i) * side, y, side,
                                  static_cast<float>(ui_font_height * scale)};
        SDL_RenderTexture(renderer, glyphs, &source, &target);
    }
}

// True in the frame a click lands on the button. The parameter width hides the launcher's own
// width here.
bool Launcher::draw_button(std::string_view label, float x, float y, float width, bool accent, bool enabled) {
    // The right and bottom edges are outside: a button at x 444, 120 wide, takes 444 up to but not
    // including 564. A disabled button is never hovered, so it cannot be clicked either.
    const bool hovered = enabled && x <= pointer_x && pointer_x < x + width && y <= pointer_y &&
                         pointer_y < y + button_height;
    const ButtonLook& look = !enabled ? disabled_look : accent ? accent_look : normal_look;
    fill(x, y, width, button_height, hovered ? look.hovered_fill : look.fill);
    // After the fill, which would otherwise cover it: both use the same rectangle.
    outline(x, y, width, button_height, look.outline);
    const float label_width = static_cast<float>(ui_font_width * label.size());
    draw_text(label, x + (width - label_width) / 2, y + 5, look.label);
    return hovered && clicked;
}

void Launcher::fill(float x, float y, float w, float h, u32 colour) {
    set_colour(renderer, colour);
    const SDL_FRect rect = {x, y, w, h};
    SDL_RenderFillRect(renderer, &rect);
}

void Launcher::outline(float x, float y, float w, float h, u32 colour) {
    set_colour(renderer, colour);
    const SDL_FRect rect = {x, y, w, h};
    SDL_RenderRect(renderer, &rect);
}

// Centres across the launcher's logical width, for text at scale 1 only.
void Launcher::draw_centred(std::string_view text, float y, u32 colour) {
    draw_text(text, static_cast<float>(width - ui_font_width * static_cast<int>(text.size())) / 2, y, colour);
}
