/*
 * Builds the settings window from GTK widgets and runs it as a Windows-style dialog, with a
 * caller's procedure deciding what each action does. GTK signals go through static handlers to
 * Command or Send, which call the procedure; the procedure reads and sets controls by id through
 * DialogView. Two flags steer this: Silent mutes signals caused by the procedure's own changes,
 * and Ended stops the loop in Run and further control messages. RunSettingsDialog owns the window
 * for one run and flushes GTK's events once it is destroyed.
 */
#include "platform/dialogs/settingsdialog.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <map>

#include "platform/dialogs/gtk_init.h"

namespace dialogs {
namespace {

SettingsDialogHook Hook;

// The GTK window with its controls by id. Signals from the controls become messages
// to the procedure; changes made by the procedure itself are kept quiet, except an
// edit box's new text, which reports EN_CHANGE as it would when typed.
class GtkSettingsDialog : public DialogView {
public:
    // Build connects the signals but sends no message: the procedure hears nothing before Run.
    explicit GtkSettingsDialog(DialogProc procedure) : Procedure(std::move(procedure)) { Build(); }
    ~GtkSettingsDialog() override {
        if (Window) gtk_widget_destroy(Window);
    }
    // The signal handlers hold this object's address, so it must stay where it was built.
    GtkSettingsDialog(const GtkSettingsDialog&) = delete;
    GtkSettingsDialog& operator=(const GtkSettingsDialog&) = delete;

    int Run() {
        // Sent while the window is still hidden, so the controls are filled before the user sees
        // them. The procedure may already call EndDialog here; the window is then never shown and
        // Run returns that result.
        Send(WM_INITDIALOG, 0, 0);
        if (!Ended) {
            gtk_widget_show_all(Window);
            // Over a fullscreen player, or with no window manager, the new window would
            // otherwise not get the keyboard.
            gtk_window_present(GTK_WINDOW(Window));
            // The first tab stop has the focus, as in a dialog built from a template.
            gtk_widget_grab_focus(Item(IdFileEdit));
            // Each response comes from EndDialog; anything else (none is expected) is
            // treated as the close button.
            ModalScope modal;
            // A response alone doesn't close the dialog. Unless the procedure has called
            // EndDialog, it is sent WM_CLOSE, and if it still doesn't end the dialog, the loop
            // runs it again.
            while (!Ended) {
                gtk_dialog_run(GTK_DIALOG(Window));
                if (!Ended) Send(WM_CLOSE, 0, 0);
            }
        }
        gtk_widget_hide(Window);
        return Result;
    }

    // Check boxes and radio buttons are GTK buttons too, so this sets their captions. An unknown
    // id does nothing. There is no Quiet here: new text in the edit box calls the procedure again
    // from inside this call, so a procedure that sets the text must expect EN_CHANGE before its
    // own call returns.
    void SetItemText(int id, const std::string& text) override {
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
        if (GTK_IS_ENTRY(w))
            text = gtk_entry_get_text(GTK_ENTRY(w));
        else if (GTK_IS_LABEL(w))
            text = gtk_label_get_text(GTK_LABEL(w));
        else if (GTK_IS_BUTTON(w))
            text = gtk_button_get_label(GTK_BUTTON(w));
        return text ? text : "";
    }
    void CheckButton(int id, bool checked) override {
        GtkWidget* w = Item(id);
        if (!GTK_IS_TOGGLE_BUTTON(w)) return;
        // GTK emits "toggled" for changes made by code as well; without this the procedure would
        // get its own change back as a click.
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
    // Set the range before the tick frequency: once a frequency is set, a new range no longer
    // redraws the marks.
    void SetTrackbarRange(int id, int minimum, int maximum) override {
        if (GtkAdjustment* a = Adjustment(id)) {
            Quiet quiet(*this);
            gtk_adjustment_set_lower(a, minimum);
            gtk_adjustment_set_upper(a, maximum);
        }
    }
    void SetTrackbarTicFreq(int id, int frequency) override {
        GtkAdjustment* a = Adjustment(id);
        // A frequency of zero or less would never bring the loop below to its end. Zero would also
        // be stored as a null pointer, which MarkEveryValue reads as no frequency set.
        if (!a || frequency <= 0) return;
        GtkScale* scale = GTK_SCALE(Item(id));
        g_object_set_data(G_OBJECT(scale), "tic-frequency", GINT_TO_POINTER(frequency));
        gtk_scale_clear_marks(scale);
        // Marks start at the lower bound, and the upper one gets a mark only if a step lands on
        // it: 0 to 100 by 10 gives 11 marks, but 0 to 25 by 10 gives marks at 0, 10 and 20.
        for (int v = static_cast<int>(gtk_adjustment_get_lower(a));
             v <= static_cast<int>(gtk_adjustment_get_upper(a)); v += frequency)
            gtk_scale_add_mark(scale, v, GTK_POS_BOTTOM, nullptr);
    }
    void SetTrackbarPageSize(int id, int pageSize) override {
        // OnSliderKey reads this as the distance for Page Up and Page Down.
        if (GtkAdjustment* a = Adjustment(id)) gtk_adjustment_set_page_increment(a, pageSize);
    }
    void SetTrackbarPos(int id, int position) override {
        if (GtkAdjustment* a = Adjustment(id)) {
            Quiet quiet(*this);
            gtk_adjustment_set_value(a, position);
            // GTK emits no signal when the value stays the same, so OnSlider can't be relied on to
            // set the tooltip. It is read back from the slider, and so shows the position after
            // clamping to the range.
            ShowValueTip(id);
        }
    }
    int GetTrackbarPos(int id) const override {
        GtkAdjustment* a = Adjustment(id);
        // Adding 0.5 before the cast rounds to the nearest whole position for values from zero up:
        // 41.6 becomes 42.
        return a ? static_cast<int>(gtk_adjustment_get_value(a) + 0.5) : 0;
    }
    uintptr_t Handle() const override { return reinterpret_cast<uintptr_t>(Window); }
    // Only records the result and wakes gtk_dialog_run; the widgets live until the destructor, so
    // the procedure can still read controls afterwards. Ended must be set before the response goes
    // out, because Run tests it as soon as gtk_dialog_run returns. During WM_INITDIALOG the window
    // is hidden and no loop is running, so no response is sent.
    void EndDialog(int result) override {
        Result = result;
        Ended = true;
        if (gtk_widget_get_visible(Window)) gtk_dialog_response(GTK_DIALOG(Window), result);
    }

private:
    // Keeps the signal handlers silent while the procedure sets a control.
    class Quiet {
    public:
        // Remembers the earlier state rather than clearing it, so that an inner Quiet doesn't end
        // an outer one early.
        explicit Quiet(GtkSettingsDialog& d) : Dialog(d), Was(d.Silent) { d.Silent = true; }
        ~Quiet() { Dialog.Silent = Was; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        GtkSettingsDialog& Dialog;
        bool Was;
    };

    // Checks neither Silent nor Ended, which is left to the callers, and drops the procedure's
    // return value.
    void Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
        Procedure(*this, message, wParam, lParam);
    }
    // Packs the control id into the low 16 bits and the notification above it. BN_CLICKED is 0, so
    // a click on IdBrowse arrives as plain 4128.
    void Command(int id, uint16_t notification) {
        if (!Silent && !Ended) Send(WM_COMMAND, static_cast<uintptr_t>(id) | notification << 16, 0);
    }

    // Gives null for an unknown id. GTK's type checks are false for null, so the methods built on
    // them then do nothing or return an empty value.
    GtkWidget* Item(int id) const {
        auto found = Items.find(id);
        return found == Items.end() ? nullptr : found->second;
    }
    GtkAdjustment* Adjustment(int id) const {
        GtkWidget* w = Item(id);
        return GTK_IS_RANGE(w) ? gtk_range_get_adjustment(GTK_RANGE(w)) : nullptr;
    }
    // The slider shows its value as a tooltip, as the template's trackbars do.
    void ShowValueTip(int id) {
        std::string tip = std::to_string(GetTrackbarPos(id));
        gtk_widget_set_tooltip_text(Item(id), tip.c_str());
    }

    // ---- Building the window ----------------------------------------------------------

    void Build() {
        // The dialog gets no buttons of GTK's own: OK and Cancel are ordinary buttons in the
        // content area, and a click on them reaches the procedure as a command, not GTK as a
        // response.
        Window = gtk_dialog_new();
        gtk_window_set_title(GTK_WINDOW(Window), "Settings");
        gtk_window_set_resizable(GTK_WINDOW(Window), FALSE);
        gtk_window_set_modal(GTK_WINDOW(Window), TRUE);
        gtk_window_set_keep_above(GTK_WINDOW(Window), TRUE);
        gtk_window_set_position(GTK_WINDOW(Window), GTK_WIN_POS_CENTER);
        g_signal_connect(Window, "delete-event", G_CALLBACK(OnDelete), this);
        g_signal_connect(Window, "close", G_CALLBACK(OnEscape), this);
        g_signal_connect(Window, "key-press-event", G_CALLBACK(OnKey), this);

        GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(Window));
        gtk_container_set_border_width(GTK_CONTAINER(content), 6);
        gtk_box_set_spacing(GTK_BOX(content), 6);
        gtk_box_pack_start(GTK_BOX(content), MusicGroup(), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(content), CommonGroup(), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(content), ShapeGroup(), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(content), ButtonRow(), FALSE, FALSE, 0);
    }

    // Returns the frame to be packed and hands back the grid inside it, which the caller fills.
    // The frame owns the grid.
    GtkWidget* Group(const char* caption, GtkWidget*& grid) {
        GtkWidget* frame = gtk_frame_new(caption);
        grid = gtk_grid_new();
        gtk_grid_set_row_spacing(GTK_GRID(grid), 2);
        gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
        gtk_container_set_border_width(GTK_CONTAINER(grid), 6);
        gtk_container_add(GTK_CONTAINER(frame), grid);
        return frame;
    }

    GtkWidget* Label(const char* text, int id = 0) {
        GtkWidget* label = gtk_label_new(text);
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        // An id of 0 marks a fixed caption, which the procedure can't reach.
        if (id) Items[id] = label;
        return label;
    }
    GtkWidget* CheckBox(int id, const char* text) {
        GtkWidget* box = gtk_check_button_new_with_label(text);
        Items[id] = box;
        g_signal_connect(box, "toggled", G_CALLBACK(OnToggled), this);
        // The handlers receive just the widget and this object, so each control carries its own id
        // for IdOf.
        g_object_set_data(G_OBJECT(box), "id", GINT_TO_POINTER(id));
        return box;
    }
    // The first button of a group passes null and starts out checked, as GTK does with a new
    // group; later ones pass a member to join it.
    GtkWidget* RadioButton(int id, const char* text, GtkWidget* groupMember) {
        GtkWidget* button = groupMember ? gtk_radio_button_new_with_label_from_widget(
                                              GTK_RADIO_BUTTON(groupMember), text)
                                        : gtk_radio_button_new_with_label(nullptr, text);
        Items[id] = button;
        g_signal_connect(button, "toggled", G_CALLBACK(OnRadioToggled), this);
        g_object_set_data(G_OBJECT(button), "id", GINT_TO_POINTER(id));
        return button;
    }
    GtkWidget* Slider(int id) {
        GtkWidget* scale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
        gtk_scale_set_digits(GTK_SCALE(scale), 0);
        // Keeps dragged values whole; without it a drag could stop between two positions.
        gtk_range_set_round_digits(GTK_RANGE(scale), 0);
        gtk_widget_set_hexpand(scale, TRUE);
        Items[id] = scale;
        g_signal_connect(scale, "value-changed", G_CALLBACK(OnSlider), this);
        g_signal_connect(scale, "key-press-event", G_CALLBACK(OnSliderKey), this);
        g_object_set_data(G_OBJECT(scale), "id", GINT_TO_POINTER(id));
        // Automatic ticks: one at every value of the range until a frequency is set.
        g_signal_connect(gtk_range_get_adjustment(GTK_RANGE(scale)), "changed",
                         G_CALLBACK(MarkEveryValue), scale);
        // The signal comes only when the range changes, so the marks for the starting range of 0
        // to 100 are made here.
        MarkEveryValue(gtk_range_get_adjustment(GTK_RANGE(scale)), scale);
        return scale;
    }
    static void MarkEveryValue(GtkAdjustment* a, gpointer scale) {
        // A frequency chosen by the procedure replaces the automatic marks for good.
        if (g_object_get_data(G_OBJECT(scale), "tic-frequency")) return;
        gtk_scale_clear_marks(GTK_SCALE(scale));
        for (int v = static_cast<int>(gtk_adjustment_get_lower(a));
             v <= static_cast<int>(gtk_adjustment_get_upper(a)); ++v)
            gtk_scale_add_mark(GTK_SCALE(scale), v, GTK_POS_BOTTOM, nullptr);
    }
    GtkWidget* PushButton(int id, const char* text) {
        GtkWidget* button = gtk_button_new_with_label(text);
        Items[id] = button;
        g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), this);
        g_object_set_data(G_OBJECT(button), "id", GINT_TO_POINTER(id));
        return button;
    }

    GtkWidget* MusicGroup() {
        GtkWidget* grid = nullptr;
        GtkWidget* frame = Group("Music", grid);
        GtkGrid* g = GTK_GRID(grid);
        gtk_grid_attach(g, Label("File:"), 0, 0, 2, 1);
        GtkWidget* edit = gtk_entry_new();
        gtk_entry_set_max_length(GTK_ENTRY(edit), 255);
        gtk_entry_set_width_chars(GTK_ENTRY(edit), 40);
        gtk_entry_set_activates_default(GTK_ENTRY(edit), TRUE);
        gtk_widget_set_hexpand(edit, TRUE);
        Items[IdFileEdit] = edit;
        g_signal_connect(edit, "changed", G_CALLBACK(OnEditChanged), this);
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
        gtk_box_pack_start(GTK_BOX(row), edit, TRUE, TRUE, 0);
        gtk_box_pack_start(GTK_BOX(row), PushButton(IdBrowse, "..."), FALSE, FALSE, 0);
        gtk_grid_attach(g, row, 0, 1, 2, 1);
        gtk_grid_attach(g, CheckBox(IdAutoPlay, "Auto play"), 0, 2, 1, 1);
        gtk_grid_attach(g, Label("Volume 100%", IdVolumeLabel), 1, 2, 1, 1);
        gtk_grid_attach(g, CheckBox(IdSound, "Sound"), 0, 3, 1, 1);
        gtk_grid_attach(g, Slider(IdVolume), 1, 3, 1, 1);
        return frame;
    }

    GtkWidget* CommonGroup() {
        GtkWidget* grid = nullptr;
        GtkWidget* frame = Group("Common", grid);
        GtkGrid* g = GTK_GRID(grid);
        gtk_grid_set_column_homogeneous(g, TRUE);
        gtk_grid_attach(g, CheckBox(IdShowStars, "Show stars"), 0, 0, 1, 1);
        gtk_grid_attach(g, CheckBox(IdShowTime, "Show time"), 1, 0, 1, 1);
        gtk_grid_attach(g, CheckBox(IdShowFPS, "Show FPS"), 2, 0, 1, 1);
        gtk_grid_attach(g, CheckBox(IdAutoHide, "Auto hide"), 3, 0, 1, 1);
        return frame;
    }

    GtkWidget* ShapeGroup() {
        GtkWidget* grid = nullptr;
        GtkWidget* frame = Group("Shape", grid);
        GtkGrid* g = GTK_GRID(grid);
        gtk_grid_attach(g, CheckBox(IdRandomColor, "Random color"), 0, 0, 1, 1);
        GtkWidget* modes = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
        gtk_box_pack_start(GTK_BOX(modes), Label("Mode:"), FALSE, FALSE, 0);
        GtkWidget* points = RadioButton(IdPoints, "Points", nullptr);
        gtk_box_pack_start(GTK_BOX(modes), points, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(modes), RadioButton(IdTriangles, "Triangles", points), FALSE,
                           FALSE, 0);
        gtk_grid_attach(g, modes, 1, 0, 1, 1);
        gtk_grid_attach(g, Label("Trace: 0", IdTraceLabel), 0, 1, 1, 1);
        gtk_grid_attach(g, Slider(IdTrace), 1, 1, 1, 1);
        return frame;
    }

    GtkWidget* ButtonRow() {
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        GtkWidget* ok = PushButton(IDOK, "OK");
        GtkWidget* cancel = PushButton(IDCANCEL, "Cancel");
        gtk_widget_set_size_request(ok, 80, -1);
        gtk_widget_set_size_request(cancel, 80, -1);
        // Packing from the end puts the first button rightmost, so OK stands to the left of
        // Cancel.
        gtk_box_pack_end(GTK_BOX(row), cancel, FALSE, FALSE, 0);
        gtk_box_pack_end(GTK_BOX(row), ok, FALSE, FALSE, 0);
        // GTK accepts a widget as the window's default only after it has been allowed to be one.
        gtk_widget_set_can_default(ok, TRUE);
        gtk_window_set_default(GTK_WINDOW(Window), ok);
        return row;
    }

    // ---- Signals ----------------------------------------------------------------------

    static int IdOf(gpointer widget) {
        return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "id"));
    }
    // Reports both checking and unchecking; the message doesn't say which, so the procedure asks
    // IsButtonChecked.
    static void OnToggled(GtkToggleButton* button, gpointer self) {
        static_cast<GtkSettingsDialog*>(self)->Command(IdOf(button), BN_CLICKED);
    }
    // A radio button reports only when it becomes the checked one.
    static void OnRadioToggled(GtkToggleButton* button, gpointer self) {
        if (gtk_toggle_button_get_active(button))
            static_cast<GtkSettingsDialog*>(self)->Command(IdOf(button), BN_CLICKED);
    }
    static void OnClicked(GtkButton* button, gpointer self) {
        static_cast<GtkSettingsDialog*>(self)->Command(IdOf(button), BN_CLICKED);
    }
    static void OnEditChanged(GtkEditable*, gpointer self) {
        auto* d = static_cast<GtkSettingsDialog*>(self);
        // Tests Ended but not Silent, so text set by the procedure is reported like typed text.
        if (!d->Ended) d->Send(WM_COMMAND, IdFileEdit | static_cast<uintptr_t>(EN_CHANGE) << 16, 0);
    }
    static void OnSlider(GtkRange* range, gpointer self) {
        auto* d = static_cast<GtkSettingsDialog*>(self);
        const int id = IdOf(range);
        // The tooltip follows the value even while messages are muted. The message itself carries
        // no position; the procedure reads it with GetTrackbarPos.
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
        // The adjustment clamps the result to its range: at 5 with a page of 10, Page Up asks for
        // -5 and ends at 0. The change reaches the procedure through OnSlider, like a drag.
        gtk_adjustment_set_value(
            a, gtk_adjustment_get_value(a) + direction * gtk_adjustment_get_page_increment(a));
        return TRUE;
    }
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
        auto* d = static_cast<GtkSettingsDialog*>(self);
        if (!d->Ended) d->Send(WM_CLOSE, 0, 0);
        // TRUE also keeps GTK from destroying a window that Run still uses.
        return TRUE;  // the window stays until EndDialog
    }
    static void OnEscape(GtkDialog* dialog, gpointer self) {
        // GTK's own handler would turn "close" into a press of the close button, and the procedure
        // would see WM_CLOSE instead of Cancel.
        g_signal_stop_emission_by_name(dialog, "close");
        static_cast<GtkSettingsDialog*>(self)->Command(IDCANCEL, BN_CLICKED);
    }
    // Enter presses OK and Escape Cancel, wherever the focus is, except that Enter on a
    // push button presses that button.
    static gboolean OnKey(GtkWidget* window, GdkEventKey* event, gpointer self) {
        auto* d = static_cast<GtkSettingsDialog*>(self);
        if (event->keyval == GDK_KEY_Escape) {
            d->Command(IDCANCEL, BN_CLICKED);
            return TRUE;
        }
        if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
            GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
            // Check boxes and radio buttons count as buttons in GTK, so they are excluded here and
            // Enter on them presses OK. FALSE passes the key on, and GTK then clicks the focused
            // push button.
            if (GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) return FALSE;
            d->Command(IDOK, BN_CLICKED);
            return TRUE;
        }
        return FALSE;
    }

    DialogProc Procedure;
    GtkWidget* Window = nullptr;
    // Borrowed pointers: the window owns the widgets and destroys them with itself.
    std::map<int, GtkWidget*> Items;
    bool Silent = false;
    bool Ended = false;
    int Result = 0;
};

}  // namespace

int RunSettingsDialog(uintptr_t owner, DialogProc procedure) {
    if (Hook) return Hook(owner, std::move(procedure));
    if (!EnsureGtk()) {
        fprintf(stderr, "veltra: the settings dialog needs a display\n");
        return -1;
    }
    int result = 0;
    {
        // The inner block destroys the window before FlushGtkEvents runs, so that its removal is
        // among the events handled there.
        GtkSettingsDialog dialog(std::move(procedure));
        result = dialog.Run();
    }
    FlushGtkEvents();
    return result;
}

void SetSettingsDialogHook(SettingsDialogHook hook) { Hook = std::move(hook); }

}  // namespace dialogs
