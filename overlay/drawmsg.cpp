/*
 * Steps and draws the text overlays on top of the scene, and holds the text helpers they share.
 * The constructor resets the global MsgDesc, builds both fonts and fills MsgDesc with centred
 * lines; Draw then runs once a frame. StepTicker has no clock: it moves on by one step per
 * DrawMessages call, so the ticker's pace follows the frame rate. Building fonts calls OpenGL and
 * reads the screen size and DeviceContext, so these must be ready before construction.
 */
#include "overlay/drawmsg.h"

#include <GL/gl.h>

#include <algorithm>

#include "platform/res/res.h"
#include "shell/frame.h"
#include "utils/format.h"

TMsgDesc MsgDesc;

namespace {

constexpr int32_t FirstWaitFrames = 500;
constexpr int32_t HoldFrames = 200;
constexpr int32_t PauseFrames = 400;
constexpr double FadeStep = 0.01;

const char* const Separators[2] = {":", "\xB7"};

bool EndsLine(uint8_t byte) { return byte == 0 || byte == '\n' || byte == '\r'; }

}  // namespace

std::vector<std::string> SplitLines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < size && data[at] != 0) {
        size_t end = at;
        while (end < size && !EndsLine(data[end])) ++end;
        lines.emplace_back(reinterpret_cast<const char*>(data + at), end - at);
        at = end;
        // CR is tested before LF so that CR LF is taken as one end. "a\n\rb" gives "a", "" and
        // "b". A NUL is not stepped over, which ends the outer loop.
        if (at < size && data[at] == '\r') ++at;
        if (at < size && data[at] == '\n') ++at;
    }
    return lines;
}

int32_t CentreLines(std::vector<std::string>& lines) {
    size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    for (std::string& line : lines) {
        if (line.size() >= longest) continue;
        // Each half is rounded down by itself: length 4 in 7 gets 3 - 2 = 1 space before and 2
        // after, length 3 in 8 gets 3 before and 2 after.
        size_t before = longest / 2 - line.size() / 2;
        line.insert(0, before, ' ');
        line.append(longest - line.size(), ' ');
    }
    return static_cast<int32_t>(longest);
}

void StepTicker(TMsgDesc& desc) {
    switch (desc.State) {
        case 0:
            if (++desc.Counter >= FirstWaitFrames) {
                desc.Counter = 0;
                desc.State = 1;
            }
            break;
        case 1:
            // Repeated float steps need not land exactly on 1 or 0, so the bounds are inequalities
            // and Alpha can end slightly past them.
            if (desc.Alpha < 1.0f) {
                desc.Alpha = static_cast<float>(desc.Alpha + FadeStep);
            } else if (++desc.Counter >= HoldFrames) {
                desc.Counter = 0;
                desc.State = 2;
            }
            break;
        case 2:
            if (desc.Alpha > 0.0f) {
                desc.Alpha = static_cast<float>(desc.Alpha - FadeStep);
            } else if (++desc.Counter >= PauseFrames) {
                ++desc.Index;
                // The cast comes before the subtraction: with no lines the limit is -1 and Index
                // returns to 0, where an unsigned size would wrap round.
                if (desc.Index > static_cast<int32_t>(desc.Lines.size()) - 1) desc.Index = 0;
                desc.Counter = 0;
                desc.State = 1;
            }
            break;
        default:
            break;
    }
}

std::string ClockText(const TLocalTime& time) {
    const char* separator = Separators[time.Second % 2];
    // Tens and units are separate numbers, which gives the leading zeros: 9:05:07 becomes 09, 05
    // and 07, with dots as 7 is odd.
    return Format("%d%d%s%d%d%s%d%d",
                  {time.Hour / 10, time.Hour % 10, separator, time.Minute / 10, time.Minute % 10,
                   separator, time.Second / 10, time.Second % 10});
}

TDrawMsg::TDrawMsg() {
    MsgDesc = TMsgDesc();
    ShowFPS = true;
    ShowTime = true;
    CreateFonts();
    HasMessages = LoadMessages();
}

TDrawMsg::~TDrawMsg() { DeleteFonts(); }

void TDrawMsg::CreateFonts() {
    ViewWidth = ScreenWidth;
    ViewHeight = ScreenHeight;
    // This must precede the new FontsDC, as DeleteGLFont frees the lists only if the context they
    // were built for is still DeviceContext.
    if (MsgFont.ListBase != 0 && InfoFont.ListBase != 0) DeleteFonts();
    FontsDC = DeviceContext;
    // The sizes follow the width in pixels of a 96-dpi screen; the fonts scale themselves.
    const int32_t width = ScreenWidth / Scaled(1);
    // A width of 1920 gives sizes 19 and 29; CreateGLFont raises sizes below 6 to 6.
    CreateGLFont(MsgFont, width / 100, "Verdana", false);
    CreateGLFont(InfoFont, width / 66, "Lucida Console", true);
}

void TDrawMsg::DeleteFonts() {
    DeleteGLFont(InfoFont, FontsDC);
    DeleteGLFont(MsgFont, FontsDC);
}

void TDrawMsg::Draw() {
    // A re-created window has a new rendering context without our lists.
    if (ScreenWidth != ViewWidth || ScreenHeight != ViewHeight || DeviceContext != FontsDC)
        CreateFonts();
    DrawMessages();
    if (ShowFPS) DrawFPS();
    if (ShowTime) DrawTime();
}

void TDrawMsg::DrawMessages() {
    if (!HasMessages || MsgDesc.Lines.empty()) return;
    Begin2D();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    StepTicker(MsgDesc);
    // The colour must be set before glRasterPos2i, which latches it for the text. With additive
    // blending, an Alpha of 0 leaves the scene unchanged.
    glColor4f(0.0f, 0.5f, 1.0f, MsgDesc.Alpha);
    glRasterPos2i(Scaled(10), ViewHeight - MsgFont.CharHeight - Scaled(5));
    if (MsgDesc.Index >= 0 && MsgDesc.Index < static_cast<int32_t>(MsgDesc.Lines.size()))
        PrintText(MsgFont.ListBase, MsgDesc.Lines[MsgDesc.Index]);
    glDisable(GL_BLEND);
    End2D();
}

void TDrawMsg::DrawFPS() {
    Begin2D();
    std::string text = Format("%d", {FPS});
    glColor4f(0.0f, 0.5f, 1.0f, 0.9f);
    glRasterPos2i(ViewWidth - static_cast<int32_t>(text.size()) * InfoFont.CharWidth - Scaled(10),
                  MsgFont.CharHeight + Scaled(10));
    PrintText(InfoFont.ListBase, text);
    End2D();
}

// Must match the position computed in DrawFPS.
int32_t TDrawMsg::FrameRateLeft() const {
    constexpr int32_t WidestRate = 5;  // digits
    return ShowFPS ? ViewWidth - WidestRate * InfoFont.CharWidth - Scaled(10) : ViewWidth;
}

void TDrawMsg::DrawTime() {
    Begin2D();
    std::string text = ClockText(LocalTime());
    glColor4f(0.0f, 0.5f, 1.0f, 0.9f);
    // Both separators are single bytes, so the byte count is also the glyph count, 8.
    glRasterPos2i(ViewWidth - static_cast<int32_t>(text.size()) * InfoFont.CharWidth - Scaled(10),
                  ViewHeight - MsgFont.CharHeight - Scaled(5));
    PrintText(InfoFont.ListBase, text);
    End2D();
}

bool TDrawMsg::LoadMessages() {
    res::Resource resource;
    if (res::FindResource(HelpTextResource, resource))
        MsgDesc.Lines = SplitLines(resource.Data, resource.Size);
    MaxLineLength = CentreLines(MsgDesc.Lines);
    return !MsgDesc.Lines.empty();
}
