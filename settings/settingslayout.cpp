/*
 * Builds the description of the settings dialog as one flat list of controls. Small helpers each
 * take a control by value, fill in a few more fields and return it, so calls can be nested around
 * Control. The slider limits are the settings table's own ranges, which also clamp what is read
 * from the file, so a slider can show every value a setting may hold.
 */
#include "settings/settingslayout.h"

#include "settings/settingstable.h"

using dialogs::ControlKind;
using dialogs::ControlTemplate;
using dialogs::DialogTemplate;

namespace {

// Only the fields a control needs; the others keep their defaults.
ControlTemplate Control(ControlKind kind, int id, const char* text, int row, int column) {
    ControlTemplate control;
    control.Kind = kind;
    control.Id = id;
    control.Text = text;
    control.Row = row;
    control.Column = column;
    return control;
}

// A frame has id 0, like the plain labels; the settings table uses 0 for no control, so no row can
// refer to one.
ControlTemplate Framed(const char* caption, bool evenColumns = false) {
    ControlTemplate group = Control(ControlKind::Group, 0, caption, 0, 0);
    group.EvenColumns = evenColumns;
    return group;
}

ControlTemplate Spanning(ControlTemplate control, int columns) {
    control.ColumnSpan = columns;
    return control;
}

// The limits mean different things by kind: the value range for a slider, the longest text for the
// edit box. The OK and Cancel buttons pass 0, 0 because they need only the width.
ControlTemplate Ranged(ControlTemplate control, int width, int minimum, int maximum) {
    control.Width = width;
    control.Minimum = minimum;
    control.Maximum = maximum;
    return control;
}

DialogTemplate MakeTemplate() {
    using enum ControlKind;
    // Rows and columns start again at 0 after each frame and after the button row, so moving an
    // entry past one of these changes its place as well as its tab order. The volume and trace
    // captions are only starting texts: the table's formats give the live ones, such as "Volume
    // (70%)".
    return {"Settings",
            {
                Framed("Music"),
                Spanning(Control(Label, 0, "File:", 0, 0), 2),
                // The edit box and its "..." share a cell spanning both columns.
                Spanning(Ranged(Control(Edit, IdFileEdit, "", 1, 0), 40, 0, FileNameLimit), 2),
                Control(Button, IdBrowse, "...", 1, 0),
                Control(CheckBox, IdAutoPlay, "Auto play", 2, 0),
                Control(Label, IdVolumeLabel, "Volume 100%", 2, 1),
                Control(CheckBox, IdSound, "Sound", 3, 0),
                Ranged(Control(Slider, IdVolume, "", 3, 1), 0, VolumeRange.Min, VolumeRange.Max),

                Framed("Common", true),
                Control(CheckBox, IdShowStars, "Show stars", 0, 0),
                Control(CheckBox, IdShowTime, "Show time", 0, 1),
                Control(CheckBox, IdShowFPS, "Show FPS", 0, 2),
                Control(CheckBox, IdAutoHide, "Auto hide", 0, 3),

                Framed("Shape"),
                Control(CheckBox, IdRandomColor, "Random color", 0, 0),
                Control(Label, 0, "Mode:", 0, 1),
                Control(RadioButton, IdPoints, "Points", 0, 1),
                Control(RadioButton, IdTriangles, "Triangles", 0, 1),
                Control(Label, IdTraceLabel, "Trace: 0", 1, 0),
                Ranged(Control(Slider, IdTrace, "", 1, 1), 0, TraceRange.Min, TraceRange.Max),

                Control(ButtonRow, 0, "", 0, 0),
                Ranged(Control(DefaultButton, dialogs::IDOK, "OK", 0, 0), 80, 0, 0),
                Ranged(Control(Button, dialogs::IDCANCEL, "Cancel", 0, 1), 80, 0, 0),
            }};
}

}  // namespace

const DialogTemplate& SettingsDialogTemplate() {
    // Built on the first call and then shared, so the returned reference stays valid while the
    // program runs.
    static const DialogTemplate layout = MakeTemplate();
    return layout;
}
