/*
 * Shows a few lines of text over the scene and runs their fade. Show stores the converted lines
 * and restarts the fade; each Draw then renews the fonts if the window changed, refits the lines,
 * advances the fade one step and prints. Desc carries the fade between frames, and a FittedLimit
 * of -1 marks the fitted text as stale.
 */
#include "overlay/titlemsg.h"

#include <GL/gl.h>

#include "shell/frame.h"
#include "utils/cp1252.h"

namespace {

// Pixels of a 96-dpi screen, scaled with the display.
constexpr int32_t TextLeft = 10;
constexpr int32_t TextTop = 10;
constexpr int32_t LineGap = 4;  // between one line's cell and the next
constexpr int32_t RightGap = 10;
const char* const Ellipsis = "\x85";

}  // namespace

void StartTitle(TTitleDesc& desc, int32_t standFrames) {
    desc.State = 1;
    desc.Counter = 0;
    desc.StandFrames = standFrames;
}

// Starting from an Alpha left at 0.6, the fade in takes about 10 frames instead of 25.
void StepTitle(TTitleDesc& desc) {
    switch (desc.State) {
        case 1:
            desc.Alpha += TitleFadeStep;
            if (desc.Alpha >= 1.0f) {
                desc.Alpha = 1.0f;
                desc.State = 2;
            }
            break;
        case 2:
            // Counted before the test, so 120 leaves on the 120th step and zero or less on the
            // first.
            if (++desc.Counter >= desc.StandFrames) desc.State = 3;
            break;
        case 3:
            desc.Alpha -= TitleFadeStep;
            if (desc.Alpha <= 0.0f) {
                desc.Alpha = 0.0f;
                desc.Counter = 0;
                desc.State = 0;
            }
            break;
        default:
            break;
    }
}

// Drops one byte at a time, a whole character in Windows-1252. "Long way" is tried as "Long wa",
// "Long w", then "Long", each with the ellipsis.
std::string FitText(const std::string& text, int32_t width,
                    const std::function<int32_t(const std::string&)>& measure) {
    if (measure(text) <= width) return text;
    std::string cut = text;
    while (!cut.empty()) {
        cut.pop_back();
        // A cut word ends without the blank before it: "Long ..." reads as a gap.
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        if (measure(cut + Ellipsis) <= width) return cut + Ellipsis;
    }
    return measure(Ellipsis) <= width ? Ellipsis : "";
}

TTitleMsg::TTitleMsg() { CreateFonts(); }

TTitleMsg::~TTitleMsg() { DeleteFonts(); }

void TTitleMsg::CreateFonts() {
    ViewWidth = ScreenWidth;
    ViewHeight = ScreenHeight;
    // Must come before FontsDC changes, because DeleteFonts frees the lists through the old device
    // context.
    if (TitleFont.ListBase != 0 && LineFont.ListBase != 0) DeleteFonts();
    FontsDC = DeviceContext;
    // The sizes follow the width in pixels of a 96-dpi screen; the fonts scale themselves.
    const int32_t width = ScreenWidth / Scaled(1);
    // Whole division: a width of 1920 gives sizes 29 and 19.
    CreateGLFont(TitleFont, width / 66, "Verdana", true);
    CreateGLFont(LineFont, width / 100, "Verdana", false);
    // New fonts have new widths, so the next Draw has to measure again.
    FittedLimit = -1;
}

void TTitleMsg::DeleteFonts() {
    DeleteGLFont(TitleFont, FontsDC);
    DeleteGLFont(LineFont, FontsDC);
}

void TTitleMsg::Show(const std::vector<std::string>& lines, int32_t standFrames) {
    Lines.clear();
    for (const std::string& line : lines)
        if (!line.empty()) Lines.push_back(Utf8ToCp1252(line));
    FittedLimit = -1;
    if (Lines.empty()) return Hide();
    StartTitle(Desc, standFrames);
}

void TTitleMsg::Hide() { Desc = TTitleDesc(); }

void TTitleMsg::FitLines(int32_t rightLimit) {
    if (rightLimit == FittedLimit) return;
    FittedLimit = rightLimit;
    Fitted.clear();
    const int32_t width = rightLimit - Scaled(RightGap) - Scaled(TextLeft);
    for (size_t i = 0; i < Lines.size(); ++i) {
        // Each line is measured in the font that Draw picks for the same index.
        const uint32_t listBase = i == 0 ? TitleFont.ListBase : LineFont.ListBase;
        Fitted.push_back(FitText(Lines[i], width, [listBase](const std::string& text) {
            return TextAdvance(listBase, text);
        }));
    }
}

void TTitleMsg::Draw(int32_t rightLimit) {
    if (Desc.State == 0) return;
    // A re-created window has a new rendering context without our lists.
    if (ScreenWidth != ViewWidth || ScreenHeight != ViewHeight || DeviceContext != FontsDC)
        CreateFonts();
    FitLines(rightLimit);
    StepTitle(Desc);
    Begin2D();
    glEnable(GL_BLEND);
    // Additive: the text brightens the scene by its colour times Alpha, so nothing shows at 0.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    int32_t baseline = Scaled(TextTop);
    for (size_t i = 0; i < Fitted.size(); ++i) {
        const TGLFont& font = i == 0 ? TitleFont : LineFont;
        // The raster position is the baseline, so the line's own height is added before it is
        // printed.
        baseline += font.CharHeight + (i == 0 ? 0 : Scaled(LineGap));
        // The title in the frame rate's blue, the lines under it lighter.
        if (i == 0)
            glColor4f(0.0f, 0.5f, 1.0f, Desc.Alpha);
        else
            glColor4f(0.5f, 0.75f, 1.0f, Desc.Alpha);
        // The raster position captures the current colour, so glColor4f has to come first.
        glRasterPos2i(Scaled(TextLeft), baseline);
        PrintText(font.ListBase, Fitted[i]);
    }
    End2D();
}
