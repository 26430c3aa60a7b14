#pragma once
// Messages and questions in modal message boxes owned by a window.
// Threading: all member functions are to be called from the interface thread.

#include "services/Services.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QMessageBox;

// The application's name: the executable's file name without its extension ("VESTOMARK").
QString application_name();

class MessageBoxService : public MessageService {
public:
    explicit MessageBoxService(QWidget* owner = nullptr) : m_owner(owner) {}
    // The window that owns the boxes; it may be set after construction and may go away.
    void set_owner(QWidget* owner) { m_owner = owner; }
    QWidget* owner() const { return m_owner; }

    void show_message(const std::string& text, const std::string& caption = {}, Icon icon = Icon::None) override;
    bool ask(const std::string& text, const std::string& caption, Icon icon = Icon::Question) override;

    // The box a message (OK) or a question (OK and Cancel) runs, ready for exec().
    std::unique_ptr<QMessageBox> make_box(const std::string& text, const std::string& caption, Icon icon,
                                          bool question) const;

private:
    QPointer<QWidget> m_owner;
};

// While a dialog runs, the boxes it causes (its own and those of its link and session) belong to
// it: centred on it and modal to it. Scripted services in tests are left as they are.
class MessageOwnerScope {
public:
    MessageOwnerScope(MessageService& messages, QWidget* owner)
        : m_service(dynamic_cast<MessageBoxService*>(&messages)) {
        if (m_service) {
            m_previous = m_service->owner();
            m_service->set_owner(owner);
        }
    }
    ~MessageOwnerScope() {
        if (m_service)
            m_service->set_owner(m_previous);
    }
    MessageOwnerScope(const MessageOwnerScope&) = delete;
    MessageOwnerScope& operator=(const MessageOwnerScope&) = delete;

private:
    MessageBoxService* m_service;
    QPointer<QWidget> m_previous;
};
