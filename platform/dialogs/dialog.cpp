/*
 * Builds a GTK 3 window from a control template, runs it modally and turns widget signals into
 * messages for a dialog procedure. RunDialog hands over to the hook if one is set; otherwise it
 * makes sure GTK is up, constructs a TemplateDialog and calls its Run. The procedure gets
 * WM_INITDIALOG before the window appears, then commands and scrolls, and it reads and changes
 * controls by id through the same object. Two flags steer the messages: Silent mutes most signals
 * while the procedure sets a control, and Ended stops the loop and further messages once EndDialog
 * has stored the result.
 */
#include "platform/dialogs/dialog.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <map>
#include <utility>

#include "platform/dialogs/gtk_init.h"
#include "platform/dialogs/parent.h"
#include "utils/text.h"
#include "utils/words.h"

namespace dialogs {
namespace {

// Shared by the whole process; while it is empty, RunDialog shows real dialogs.
DialogHook Hook;

// The GTK window with its controls by id. Signals from the controls become messages
// to the procedure; changes made by the procedure itself are kept quiet, except an
// edit box's new text, which reports EN_CHANGE as it would when typed.
class TemplateDialog : public DialogView {
public:
    // GTK must be initialised before this runs, because Build creates widgets at once. RunDialog
    // sees to that with EnsureGtk.
    TemplateDialog(const DialogTemplate& layout, DialogProc procedure)
        : Procedure(std::move(procedure)) {
        Build(layout);
    }
    ~TemplateDialog() override {
        // Destroying the toplevel takes its child widgets with it, so the pointers in Items and
        // FirstTabStop are borrowed and need no release of their own.
        if (Window) gtk_widget_destroy(Window);
    }
    // The signal handlers hold this object's address and the destructor destroys Window, so a copy
    // would destroy the same window twice.
    TemplateDialog(const TemplateDialog&) = delete;
    TemplateDialog& operator=(const TemplateDialog&) = delete;

    // Meant for one call per object, since Ended is never reset. If the procedure calls EndDialog
    // during WM_INITDIALOG, the window is never shown and the result is returned straight away.
    int Run() {
        Send(WM_INITDIALOG, 0, 0);
        if (!Ended) {
            gtk_widget_show_all(Window);
            // Over a fullscreen player, or with no window manager, the new window would
            // otherwise not get the keyboard.
            gtk_window_present(GTK_WINDOW(Window));
            // The first tab stop has the focus, as in a dialog built from a template.
            if (FirstTabStop) gtk_widget_grab_focus(FirstTabStop);
            // Each response comes from EndDialog; anything else (none is expected) is
            // treated as the close button.
            ModalScope modal;
            // gtk_dialog_run can also return without EndDialog, for example when CancelOpenDialogs
            // in gtk_init.cpp answers with GTK_RESPONSE_DELETE_EVENT. The procedure then gets
            // WM_CLOSE, and if it does not end the dialog, the loop runs the same window again.
            // The return value is ignored because Result carries the answer.
            while (!Ended) {
                gtk_dialog_run(GTK_DIALOG(Window));
                if (!Ended) Send(WM_CLOSE, 0, 0);
            }
        }
        gtk_widget_hide(Window);
        return Result;
    }

    void SetItemText(int id, const std::string& text) override {
        // An unknown id gives nullptr, for which the GTK_IS_ macros are false, so the call does
        // nothing. Setting an edit box's text emits "changed" synchronously: the procedure can be
        // re-entered with EN_CHANGE before this method returns, even during WM_INITDIALOG.
        GtkWidget* w = Item(id);
        if (GTK_IS_ENTRY(w))
            gtk_entry_set_text(GTK_ENTRY(w), text.c_str());
        else if (GTK_IS_LABEL(w))
            gtk_label_set_text(GTK_LABEL(w), text.c_str());
        else if (GTK_IS_BUTTON(w))
            gtk_button_set_label(GTK_BUTTON(w), text.c_str());
    }
    std::string GetItemText(int id) const override {
        GtkWidget* w = Item(id);
        const char* text = nullptr;
        // Check boxes and radio buttons derive from GtkButton, so the last branch returns their
        // captions too.
        if (GTK_IS_ENTRY(w))
            text = gtk_entry_get_text(GTK_ENTRY(w));
        else if (GTK_IS_LABEL(w))
            text = gtk_label_get_text(GTK_LABEL(w));
        else if (GTK_IS_BUTTON(w))
            text = gtk_button_get_label(GTK_BUTTON(w));
        // The text belongs to the widget, so the caller gets a copy; an unknown id gives an empty
        // string.
        return text ? text : "";
    }
    void CheckButton(int id, bool checked) override {
        GtkWidget* w = Item(id);
        if (!GTK_IS_TOGGLE_BUTTON(w)) return;
        // Checking a radio button also unchecks another one in its group, and Quiet covers the
        // signals of both.
        Quiet quiet(*this);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), checked);
    }
    bool IsButtonChecked(int id) const override {
        GtkWidget* w = Item(id);
        return GTK_IS_TOGGLE_BUTTON(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
    }
    void EnableItem(int id, bool enabled) override {
        if (GtkWidget* w = Item(id)) gtk_widget_set_sensitive(w, enabled);
    }
    bool IsItemEnabled(int id) const override {
        GtkWidget* w = Item(id);
        return w && gtk_widget_get_sensitive(w);
    }
    void SetTrackbarRange(int id, int minimum, int maximum) override {
        if (GtkAdjustment* a = Adjustment(id)) {
            Quiet quiet(*this);
            // Changing a bound makes the adjustment emit "changed", which lets MarkEveryValue
            // redraw the ticks as long as no frequency has been set.
            gtk_adjustment_set_lower(a, minimum);
            gtk_adjustment_set_upper(a, maximum);
        }
    }
    void SetTrackbarTicFreq(int id, int frequency) override {
        GtkAdjustment* a = Adjustment(id);
        // A frequency of 0 would keep the loop in MarkEvery from advancing, and as stored data it
        // would look the same as no frequency at all.
        if (!a || frequency <= 0) return;
        GtkScale* scale = GTK_SCALE(Item(id));
        // The stored value tells MarkEveryValue to leave the marks alone from now on. The marks
        // are laid out for the range as it is at this moment, so set the range before the
        // frequency.
        g_object_set_data(G_OBJECT(scale), "tic-frequency", GINT_TO_POINTER(frequency));
        MarkEvery(scale, a, frequency);
    }
    void SetTrackbarPageSize(int id, int pageSize) override {
        if (GtkAdjustment* a = Adjustment(id)) gtk_adjustment_set_page_increment(a, pageSize);
    }
    void SetTrackbarPos(int id, int position) override {
        if (GtkAdjustment* a = Adjustment(id)) {
            Quiet quiet(*this);
            gtk_adjustment_set_value(a, position);
            // GTK emits no "value-changed" when the position equals the current one, so the
            // tooltip is set here as well; otherwise a slider placed at its starting value would
            // have none.
            ShowValueTip(id);
        }
    }
    int GetTrackbarPos(int id) const override {
        GtkAdjustment* a = Adjustment(id);
        // Adding 0.5 before the cast rounds a non-negative value to the nearest whole number: 41.7
        // becomes 42 and 41.2 becomes 41.
        return a ? static_cast<int>(gtk_adjustment_get_value(a) + 0.5) : 0;
    }
    uintptr_t Handle() const override { return reinterpret_cast<uintptr_t>(Window); }
    void EndDialog(int result) override {
        // Result and Ended are set before the response, which makes gtk_dialog_run return to Run.
        // During WM_INITDIALOG the window is not visible yet, so no response is sent and Run sees
        // Ended by itself. The window is not destroyed here, so the procedure may still read
        // controls afterwards.
        Result = result;
        Ended = true;
        if (gtk_widget_get_visible(Window)) gtk_dialog_response(GTK_DIALOG(Window), result);
    }

private:
    // Keeps the signal handlers silent while the procedure sets a control.
    class Quiet {
    public:
        // The former value is kept and put back, so an inner Quiet does not end the silence of an
        // outer one.
        explicit Quiet(TemplateDialog& d) : Dialog(d), Was(d.Silent) { d.Silent = true; }
        ~Quiet() { Dialog.Silent = Was; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        TemplateDialog& Dialog;
        bool Was;
    };

    void Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
        // The procedure's return value is not used. The call is synchronous, so the procedure may
        // change controls or end the dialog before it returns.
        Procedure(*this, message, wParam, lParam);
    }
    void Command(int id, uint16_t notification) {
        // The gate for clicks and toggles, and for the Enter and Escape keys: nothing goes out
        // while a control is being set by the procedure or after EndDialog.
        if (!Silent && !Ended) Send(WM_COMMAND, MakeWords(id, notification), 0);
    }

    GtkWidget* Item(int id) const {
        auto found = Items.find(id);
        return found == Items.end() ? nullptr : found->second;
    }
    GtkAdjustment* Adjustment(int id) const {
        GtkWidget* w = Item(id);
        // The adjustment belongs to the slider. Other controls and unknown ids give nullptr, which
        // the trackbar methods take as nothing to do.
        return GTK_IS_RANGE(w) ? gtk_range_get_adjustment(GTK_RANGE(w)) : nullptr;
    }
    // The slider shows its value as a tooltip, as the template's trackbars do.
    void ShowValueTip(int id) {
        std::string tip = std::to_string(GetTrackbarPos(id));
        gtk_widget_set_tooltip_text(Item(id), tip.c_str());
    }

    // ---- Building the window ----------------------------------------------------------

    void Build(const DialogTemplate& layout) {
        Window = gtk_dialog_new();
        gtk_window_set_title(GTK_WINDOW(Window), layout.Title.c_str());
        gtk_window_set_resizable(GTK_WINDOW(Window), FALSE);
        gtk_window_set_modal(GTK_WINDOW(Window), TRUE);
        StandOverPlayersWindow(GTK_WINDOW(Window));
        g_signal_connect(Window, "delete-event", G_CALLBACK(OnDelete), this);
        g_signal_connect(Window, "close", G_CALLBACK(OnEscape), this);
        g_signal_connect(Window, "key-press-event", G_CALLBACK(OnKey), this);

        GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(Window));
        gtk_container_set_border_width(GTK_CONTAINER(content), 6);
        gtk_box_set_spacing(GTK_BOX(content), 6);
        // Collects controls until the next Group or ButtonRow entry closes it. A template of
        // Label, Group, Edit, ButtonRow, Button gives three sections: the label without a frame,
        // the framed edit box and the button row.
        Section section;
        for (const ControlTemplate& control : layout.Controls) {
            if (control.Kind == ControlKind::Group || control.Kind == ControlKind::ButtonRow) {
                Finish(section);
                section = Section{&control, {}};
                continue;
            }
            // The control is created before it joins the section, so RadioButton sees just the
            // cells ahead of it.
            GtkWidget* widget = Control(control, section);
            if (!FirstTabStop && control.Kind != ControlKind::Label) FirstTabStop = widget;
            section.Cells.push_back({&control, widget});
        }
        // No further head follows the last section, so it has to be packed here or its controls
        // would never reach the window.
        Finish(section);
    }

    // A group or the button row, with its controls, packed once it is complete.
    struct Cell {
        const ControlTemplate* Control;
        GtkWidget* Widget;
    };
    // Head and the cells' Control pointers refer to entries of the caller's layout, so a section
    // is of use only while Build runs.
    struct Section {
        const ControlTemplate* Head = nullptr;  // nullptr: controls before any group
        std::vector<Cell> Cells;
    };

    void Finish(const Section& section) {
        // Skips the empty starting section of a template that begins with a group. A group without
        // controls still gets its frame.
        if (section.Cells.empty() && !section.Head) return;
        GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(Window));
        const bool buttons = section.Head && section.Head->Kind == ControlKind::ButtonRow;
        gtk_box_pack_start(GTK_BOX(content), buttons ? ButtonRow(section) : Group(section), FALSE,
                           FALSE, 0);
    }

    GtkWidget* Group(const Section& section) {
        GtkWidget* grid = gtk_grid_new();
        gtk_grid_set_row_spacing(GTK_GRID(grid), 2);
        gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
        gtk_container_set_border_width(GTK_CONTAINER(grid), 6);
        if (section.Head && section.Head->EvenColumns)
            gtk_grid_set_column_homogeneous(GTK_GRID(grid), TRUE);
        // Controls of one cell go into a row of their own, in template order.
        std::map<std::pair<int, int>, std::vector<const Cell*>> cells;
        for (const Cell& cell : section.Cells)
            cells[{cell.Control->Row, cell.Control->Column}].push_back(&cell);
        // The map is ordered by row, then column. gtk_grid_attach takes the column first, hence
        // place.second before place.first. The first control of a shared cell decides the column
        // span.
        for (const auto& [place, members] : cells) {
            GtkWidget* widget = members.front()->Widget;
            if (members.size() > 1) {
                widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
                for (const Cell* member : members) {
                    // Edit boxes and sliders have hexpand set, so in a shared cell they take the
                    // spare width while a label beside them keeps its natural size.
                    const bool grows = gtk_widget_get_hexpand(member->Widget);
                    gtk_box_pack_start(GTK_BOX(widget), member->Widget, grows, grows, 0);
                }
            }
            gtk_grid_attach(GTK_GRID(grid), widget, place.second, place.first,
                            members.front()->Control->ColumnSpan, 1);
        }
        if (!section.Head) return grid;
        GtkWidget* frame = gtk_frame_new(section.Head->Text.c_str());
        gtk_container_add(GTK_CONTAINER(frame), grid);
        return frame;
    }

    // Automatic ticks: one at every value of the range until a frequency is set.
    static void MarkEveryValue(GtkAdjustment* a, gpointer scale) {
        // Runs on each "changed" of the adjustment, so the automatic ticks follow a new range.
        if (g_object_get_data(G_OBJECT(scale), "tic-frequency")) return;
        MarkEvery(GTK_SCALE(scale), a, 1);
    }

    // Tick marks from the bottom of the range up, step apart.
    static void MarkEvery(GtkScale* scale, GtkAdjustment* a, int step) {
        gtk_scale_clear_marks(scale);
        // A range of 0 to 10 with step 5 gets marks at 0, 5 and 10; with step 4 they are at 0, 4
        // and 8, and the upper end has none.
        for (int v = static_cast<int>(gtk_adjustment_get_lower(a));
             v <= static_cast<int>(gtk_adjustment_get_upper(a)); v += step)
            gtk_scale_add_mark(scale, v, GTK_POS_BOTTOM, nullptr);
    }

    GtkWidget* ButtonRow(const Section& section) {
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        // gtk_box_pack_end fills from the right, so the cells are walked backwards to keep
        // template order: for OK, Cancel, Cancel is packed first at the far right and OK lands to
        // its left. Row and Column play no part here.
        for (auto cell = section.Cells.rbegin(); cell != section.Cells.rend(); ++cell)
            gtk_box_pack_end(GTK_BOX(row), cell->Widget, FALSE, FALSE, 0);
        return row;
    }

    GtkWidget* Control(const ControlTemplate& control, const Section& section) {
        GtkWidget* widget = nullptr;
        const char* text = control.Text.c_str();
        switch (control.Kind) {
            case ControlKind::Label:
                widget = gtk_label_new(text);
                gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
                break;
            case ControlKind::Edit:
                widget = gtk_entry_new();
                // A Maximum of 0 sets no limit on the length, and a Width of 0 keeps GTK's default
                // width.
                if (control.Maximum > 0)
                    gtk_entry_set_max_length(GTK_ENTRY(widget), control.Maximum);
                if (control.Width > 0) gtk_entry_set_width_chars(GTK_ENTRY(widget), control.Width);
                gtk_entry_set_activates_default(GTK_ENTRY(widget), TRUE);
                gtk_widget_set_hexpand(widget, TRUE);
                g_signal_connect(widget, "changed", G_CALLBACK(OnEditChanged), this);
                break;
            case ControlKind::Button:
            case ControlKind::DefaultButton:
                widget = gtk_button_new_with_label(text);
                if (control.Width > 0) gtk_widget_set_size_request(widget, control.Width, -1);
                g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), this);
                if (control.Kind == ControlKind::DefaultButton) {
                    gtk_widget_set_can_default(widget, TRUE);
                    gtk_window_set_default(GTK_WINDOW(Window), widget);
                }
                break;
            case ControlKind::CheckBox:
                widget = gtk_check_button_new_with_label(text);
                g_signal_connect(widget, "toggled", G_CALLBACK(OnToggled), this);
                break;
            case ControlKind::RadioButton:
                widget = RadioButton(text, section);
                g_signal_connect(widget, "toggled", G_CALLBACK(OnRadioToggled), this);
                break;
            case ControlKind::Slider:
                widget = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, control.Minimum,
                                                  control.Maximum, 1);
                gtk_scale_set_draw_value(GTK_SCALE(widget), FALSE);
                gtk_scale_set_digits(GTK_SCALE(widget), 0);
                // Rounds the value to whole numbers as the user moves the slider, to match the
                // integer positions the procedure works with.
                gtk_range_set_round_digits(GTK_RANGE(widget), 0);
                gtk_widget_set_hexpand(widget, TRUE);
                g_signal_connect(widget, "value-changed", G_CALLBACK(OnSlider), this);
                g_signal_connect(widget, "key-press-event", G_CALLBACK(OnSliderKey), this);
                g_signal_connect(gtk_range_get_adjustment(GTK_RANGE(widget)), "changed",
                                 G_CALLBACK(MarkEveryValue), widget);
                // The signal connected above fires only on later changes, so the first set of
                // ticks is drawn by hand.
                MarkEveryValue(gtk_range_get_adjustment(GTK_RANGE(widget)), widget);
                break;
            case ControlKind::Group:
            case ControlKind::ButtonRow:
                // Build handles these two kinds itself and never passes them here; widget would
                // stay null and the lines below need a real one.
                break;
        }
        // The id stored on the widget leads a signal handler back to the control, while Items
        // leads from id to widget. Id 0 stays out of Items, and if an id is repeated, the later
        // control replaces the earlier one.
        g_object_set_data(G_OBJECT(widget), "id", GINT_TO_POINTER(control.Id));
        if (control.Id) Items[control.Id] = widget;
        return widget;
    }

    // A radio button joins the last radio button of its group.
    GtkWidget* RadioButton(const char* text, const Section& section) {
        // The search covers this section alone, so each group has its own set of radio buttons,
        // and other controls in between do not break the set.
        for (auto cell = section.Cells.rbegin(); cell != section.Cells.rend(); ++cell) {
            if (cell->Control->Kind == ControlKind::RadioButton)
                return gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(cell->Widget),
                                                                   text);
        }
        // With no earlier radio button a new set starts, and GTK creates its first button checked.
        return gtk_radio_button_new_with_label(nullptr, text);
    }

    // ---- Signals ----------------------------------------------------------------------

    static int IdOf(gpointer widget) {
        return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "id"));
    }
    static void OnToggled(GtkToggleButton* button, gpointer self) {
        static_cast<TemplateDialog*>(self)->Command(IdOf(button), BN_CLICKED);
    }
    // A radio button reports only when it becomes the checked one.
    static void OnRadioToggled(GtkToggleButton* button, gpointer self) {
        // A change of choice emits "toggled" on the button losing the check as well as on the one
        // gaining it; this test leaves one command per choice.
        if (gtk_toggle_button_get_active(button))
            static_cast<TemplateDialog*>(self)->Command(IdOf(button), BN_CLICKED);
    }
    static void OnClicked(GtkButton* button, gpointer self) {
        static_cast<TemplateDialog*>(self)->Command(IdOf(button), BN_CLICKED);
    }
    static void OnEditChanged(GtkEditable* edit, gpointer self) {
        auto* d = static_cast<TemplateDialog*>(self);
        const auto id = static_cast<uintptr_t>(IdOf(edit));
        // Does not go through Command, so Silent has no say here. For id 1001 (0x3E9), wParam is
        // 0x030003E9.
        if (!d->Ended) d->Send(WM_COMMAND, MakeWords(static_cast<int32_t>(id), EN_CHANGE), 0);
    }
    static void OnSlider(GtkRange* range, gpointer self) {
        auto* d = static_cast<TemplateDialog*>(self);
        const int id = IdOf(range);
        // The tooltip is refreshed before the Silent test, so it also follows moves made by the
        // procedure.
        d->ShowValueTip(id);
        if (!d->Silent && !d->Ended) d->Send(WM_HSCROLL, TB_THUMBTRACK, id);
    }
    // Page Up and Page Down move a slider by its page size, left and right, rather
    // than to the next tick mark.
    static gboolean OnSliderKey(GtkWidget* scale, GdkEventKey* event, gpointer) {
        int direction = 0;
        if (event->keyval == GDK_KEY_Page_Up || event->keyval == GDK_KEY_KP_Page_Up) direction = -1;
        if (event->keyval == GDK_KEY_Page_Down || event->keyval == GDK_KEY_KP_Page_Down)
            direction = 1;
        if (direction == 0) return FALSE;
        GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(scale));
        // GTK clamps the new value to the range: from 95 with a page of 10 and an upper end of
        // 100, Page Down stops at 100. The change emits "value-changed", so the procedure hears of
        // it through OnSlider.
        gtk_adjustment_set_value(
            a, gtk_adjustment_get_value(a) + direction * gtk_adjustment_get_page_increment(a));
        return TRUE;
    }
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
        auto* d = static_cast<TemplateDialog*>(self);
        if (!d->Ended) d->Send(WM_CLOSE, 0, 0);
        return TRUE;  // the window stays until EndDialog
    }
    static void OnEscape(GtkDialog* dialog, gpointer self) {
        // GTK's default handler for "close" would go on to raise a delete event, and the procedure
        // would get WM_CLOSE on top of the cancel command.
        g_signal_stop_emission_by_name(dialog, "close");
        static_cast<TemplateDialog*>(self)->Command(IDCANCEL, BN_CLICKED);
    }
    // Enter presses OK and Escape Cancel, wherever the focus is, except that Enter on a
    // push button presses that button.
    static gboolean OnKey(GtkWidget* window, GdkEventKey* event, gpointer self) {
        auto* d = static_cast<TemplateDialog*>(self);
        // This handler runs before the window passes the key to the focused widget, so returning
        // TRUE keeps the key from that widget and returning FALSE lets it through.
        if (event->keyval == GDK_KEY_Escape) {
            d->Command(IDCANCEL, BN_CLICKED);
            return TRUE;
        }
        if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
            GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
            // Check boxes and radio buttons count as GtkButton too, so they are excluded and Enter
            // on them means OK. A plain push button receives the key itself and reports its own id
            // through OnClicked.
            if (GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) return FALSE;
            d->Command(IDOK, BN_CLICKED);
            return TRUE;
        }
        return FALSE;
    }

    DialogProc Procedure;
    GtkWidget* Window = nullptr;
    GtkWidget* FirstTabStop = nullptr;
    std::map<int, GtkWidget*> Items;
    bool Silent = false;
    bool Ended = false;
    int Result = 0;
};

}  // namespace

int RunDialog(uintptr_t owner, const DialogTemplate& layout, DialogProc procedure) {
    // Comes before EnsureGtk, so a hooked call needs no display.
    if (Hook) return Hook(owner, std::move(procedure));
    if (!EnsureGtk()) {
        std::string name = layout.Title;  // "the settings dialog"
        // Lowers the first letter to fit the sentence: the title "Settings" is printed as "the
        // settings dialog".
        if (!name.empty()) name[0] = AsciiLower(name[0]);
        fprintf(stderr, "veltra: the %s dialog needs a display\n", name.c_str());
        return -1;
    }
    int result = 0;
    {
        // The inner scope destroys the window before FlushGtkEvents runs. The pending events are
        // then handled at once, so the window leaves the screen even if no GTK loop runs
        // afterwards.
        TemplateDialog dialog(layout, std::move(procedure));
        result = dialog.Run();
    }
    FlushGtkEvents();
    return result;
}

// Passing an empty function brings the real dialogs back.
void SetDialogHook(DialogHook hook) { Hook = std::move(hook); }

}  // namespace dialogs
