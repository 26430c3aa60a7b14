#pragma once
// What the core asks of its front end: messages and questions, and pauses.
// The windows give real implementations (src/ui), the command line its own, tests scripted fakes.

#include <string>

class MessageService {
public:
    enum class Icon { None, Information, Question, Warning, Error };
    virtual ~MessageService() = default;
    // A modal message with an OK button. An empty caption means the application's name.
    virtual void show_message(const std::string& text, const std::string& caption = {}, Icon icon = Icon::None) = 0;
    // A modal question with OK and Cancel; true when answered OK.
    virtual bool ask(const std::string& text, const std::string& caption, Icon icon = Icon::Question) = 0;
};

// The protocol's pauses go through here so that tests can record them instead of waiting.
class Pacer {
public:
    virtual ~Pacer() = default;
    virtual void pause_ms(int ms) = 0;
};

// Captions shared by the questions and tips of the windows, the serial link and the schedule code.
inline constexpr const char* kConfirmCaption = "Confirm Operation";
inline constexpr const char* kTipCaption = "TIP";
