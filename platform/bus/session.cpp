#include "platform/bus/session.h"

#include <gio/gio.h>

#include <cstdio>
#include <deque>
#include <limits>
#include <utility>

namespace bus {

namespace {

// A second player waits this long for the running one to answer: long enough for a
// player that is still starting (it answers from its first frame on).
constexpr int CallTimeoutMs = 15000;

bool Tried = false;
GDBusConnection* Bus = nullptr;
guint InstanceRegistration = 0;
std::deque<Request> Waiting;
void (*WakeHandler)() = nullptr;

// Runs on GDBus's worker thread for every message, before it is dispatched on ours.
GDBusMessage* WakeOnIncoming(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (incoming && WakeHandler) WakeHandler();
    return message;
}

const char* const InstanceXml =
    "<node>"
    "  <interface name='io.veltra.Instance'>"
    "    <method name='Open'><arg type='as' name='names' direction='in'/></method>"
    "    <method name='Raise'/>"
    "  </interface>"
    "</node>";

// The index of the request waiting last, Level requests aside; -1 when none.
long LastSequential() {
    for (long i = static_cast<long>(Waiting.size()) - 1; i >= 0; --i)
        if (Waiting[static_cast<size_t>(i)].Combines != Combining::Level) return i;
    return -1;
}

bool SameCall(const Request& a, const Request& b) {
    return a.Interface == b.Interface && a.Method == b.Method;
}

int64_t SaturatingSum(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// True when the request was folded into one waiting.
bool CombineWithWaiting(Request& request) {
    switch (request.Combines) {
        case Combining::None:
            return false;
        case Combining::Level:
            for (Request& waiting : Waiting) {
                if (SameCall(waiting, request)) {
                    waiting = std::move(request);
                    return true;
                }
            }
            return false;
        case Combining::Move: {
            const long last = LastSequential();
            if (last < 0) return false;
            Request& before = Waiting[static_cast<size_t>(last)];
            if (before.Combines != Combining::Move || !SameCall(before, request)) return false;
            before.Number = SaturatingSum(before.Number, request.Number);
            return true;
        }
        case Combining::Position:
            for (long last = LastSequential(); last >= 0; last = LastSequential()) {
                const Request& before = Waiting[static_cast<size_t>(last)];
                if (before.Interface != request.Interface ||
                    (before.Combines != Combining::Move && before.Combines != Combining::Position))
                    break;
                Waiting.erase(Waiting.begin() + last);
            }
            return false;  // queued after what is left
    }
    return false;
}

void HandleInstanceCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
                        const gchar* methodName, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer) {
    Request request;
    request.Interface = interfaceName;
    request.Method = methodName;
    if (g_strcmp0(methodName, "Open") == 0) {
        GVariantIter* names = nullptr;
        g_variant_get(parameters, "(as)", &names);
        const gchar* name = nullptr;
        while (g_variant_iter_next(names, "&s", &name)) request.Strings.emplace_back(name);
        g_variant_iter_free(names);
    }
    if (!PostRequest(std::move(request))) {
        ReturnBusy(invocation);
        return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable InstanceVTable = {HandleInstanceCall, nullptr, nullptr, {}};

void ReportError(const char* what, GError* error) {
    std::fprintf(stderr, "veltra: %s: %s\n", what, error ? error->message : "unknown error");
    if (error) g_error_free(error);
}

bool CallInstance(const char* method, GVariant* parameters) {
    if (!Bus) return false;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        Bus, PlayerBusName, PlayerObjectPath, InstanceInterface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, CallTimeoutMs, nullptr, &error);
    if (!reply) {
        ReportError("the running player did not answer", error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

}  // namespace

bool Connect() {
    if (Tried) return Bus != nullptr;
    Tried = true;
    GError* error = nullptr;
    // Without a session bus the player runs on its own, without a word about it.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) {
        g_clear_error(&error);
        return false;
    }
    // A connection of our own rather than the shared one, so closing it at the
    // end releases the name at once, whatever else in the process uses GDBus.
    Bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (!Bus) {
        g_clear_error(&error);
        return false;
    }
    // The bus going away must not end the player.
    g_dbus_connection_set_exit_on_close(Bus, false);
    g_dbus_connection_add_filter(Bus, WakeOnIncoming, nullptr, nullptr);
    return true;
}

GDBusConnection* Connection() { return Bus; }

bool ExportInstance() {
    if (!Bus) return false;
    if (InstanceRegistration != 0) return true;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(InstanceXml, nullptr);
    if (!node) return false;
    GError* error = nullptr;
    InstanceRegistration = g_dbus_connection_register_object(
        Bus, PlayerObjectPath, node->interfaces[0], &InstanceVTable, nullptr, nullptr, &error);
    g_dbus_node_info_unref(node);
    if (InstanceRegistration == 0) {
        ReportError("cannot export the player's interface", error);
        return false;
    }
    return true;
}

NameClaim OwnName() {
    if (!Bus) return NameClaim::NoBus;
    constexpr guint32 DoNotQueue = 4;  // DBUS_NAME_FLAG_DO_NOT_QUEUE
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        Bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", PlayerBusName, DoNotQueue), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, CallTimeoutMs, nullptr, &error);
    if (!reply) {
        ReportError("cannot ask the session bus for the player's name", error);
        return NameClaim::NoBus;
    }
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    // 1: primary owner now; 4: already the owner.
    return answer == 1 || answer == 4 ? NameClaim::Owned : NameClaim::Taken;
}

bool SendOpen(const std::vector<std::string>& names) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const std::string& name : names) {
        // A name that is not valid UTF-8 cannot travel as a D-Bus string; send it as a URI.
        if (g_utf8_validate(name.c_str(), -1, nullptr)) {
            g_variant_builder_add(&builder, "s", name.c_str());
        } else {
            gchar* uri = g_filename_to_uri(name.c_str(), nullptr, nullptr);
            if (uri) g_variant_builder_add(&builder, "s", uri);
            g_free(uri);
        }
    }
    return CallInstance("Open", g_variant_new("(as)", &builder));
}

bool SendRaise() { return CallInstance("Raise", nullptr); }

void Pump() {
    if (!Bus) return;
    // Bounded, so a source that is always ready cannot hold up the frame.
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, false); ++i) {
    }
}

void SetWakeHandler(void (*handler)()) { WakeHandler = handler; }

bool PostRequest(Request request) {
    if (CombineWithWaiting(request)) return true;
    if (Waiting.size() >= MostWaitingRequests) return false;
    Waiting.push_back(std::move(request));
    return true;
}

size_t WaitingRequests() { return Waiting.size(); }

void ReturnBusy(GDBusMethodInvocation* invocation) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_LIMITS_EXCEEDED,
                                          "The player has too many calls waiting; try again");
}

bool TakeRequest(Request& request) {
    if (Waiting.empty()) return false;
    request = std::move(Waiting.front());
    Waiting.pop_front();
    return true;
}

void Disconnect() {
    if (!Bus) return;
    if (InstanceRegistration != 0) g_dbus_connection_unregister_object(Bus, InstanceRegistration);
    InstanceRegistration = 0;
    g_dbus_connection_close_sync(Bus, nullptr, nullptr);
    g_object_unref(Bus);
    Bus = nullptr;
}

}  // namespace bus
