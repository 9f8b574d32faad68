#pragma once

#include <functional>
#include <string>

namespace dom {

// The UI layer's log. Technical problems (documents, data models, bindings, page messages) are
// written here; the shell routes it to wherever the program's diagnostics go. One instance is
// owned by the shell and shared by reference with the context and the asset file interface.
class Log {
public:
    enum Type { LT_ALWAYS, LT_ERROR, LT_ASSERT, LT_WARNING, LT_INFO, LT_DEBUG };
    using Sink = std::function<void(Type, const std::string&)>;

    // Without a sink, messages go to stderr prefixed with their level.
    Log() = default;
    explicit Log(Sink sink) : sink_(std::move(sink)) {}

    void SetSink(Sink sink) { sink_ = std::move(sink); }

    // printf-style, as the views write their messages ("Could not load document '%s'").
    void Message(Type type, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    static const char* TypeName(Type type);

private:
    Sink sink_;
};

} // namespace dom
