#pragma once
// The main window's port list and what the window shows of the main link: the list filled from
// the supervisor's port entries (and filled afresh each time it opens, so a re-plugged adapter
// appears), and UPLOAD's tooltip and accessible description saying whether the controller
// answers, kept current by a timer.
// Threading: interface thread only.

#include <QComboBox>
#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

class MainLinkSupervisor;
class QAbstractButton;

// A drop-down list that tells its owner just before the list opens.
class PortListBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void set_before_popup(std::function<void()> handler) { m_before_popup = std::move(handler); }
    void showPopup() override;

private:
    std::function<void()> m_before_popup;
};

class MainLinkView : public QObject {
public:
    static constexpr int kStatusIntervalMs = 1000;

    MainLinkView(MainLinkSupervisor& link, PortListBox& ports, QAbstractButton& upload, QObject* parent);
    ~MainLinkView() override;

    // Shows the supervisor's entries with its current port selected, without signalling a choice.
    void fill_ports();
    // Looks for devices again and shows the entries when they changed.
    void refresh_ports();
    // Shows the status text now (the timer shows it every kStatusIntervalMs as well).
    void show_status();
    // What is due, read afresh each time UPLOAD is about to show its tooltip and shown below the
    // status text; empty text when nothing is.
    void set_due_text(std::function<std::string()> read);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainLinkSupervisor& m_link;
    PortListBox& m_ports;
    QAbstractButton& m_upload;
    QTimer m_timer;
    std::function<std::string()> m_read_due;
    std::string m_due;
};
