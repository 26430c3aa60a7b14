/*
 * Fills the port list from the link supervisor and keeps UPLOAD's tooltip in step with the link's
 * status. Opening the list first runs the handler the view installed, which looks for devices and
 * refills the list only if the entries changed. The status text comes from a timer, and the due
 * text is added when the tooltip is asked for. The view holds references only, so the link, list
 * and button must outlive it.
 */
#include "ui/PortListBox.h"

#include "link/MainLinkSupervisor.h"
#include "settings/PortAddress.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QEvent>
#include <QSignalBlocker>

#include <algorithm>

void PortListBox::showPopup() {
    if (m_before_popup)
        m_before_popup();
    QComboBox::showPopup();
}

MainLinkView::MainLinkView(MainLinkSupervisor& link, PortListBox& ports, QAbstractButton& upload, QObject* parent)
    : QObject(parent), m_link(link), m_ports(ports), m_upload(upload) {
    m_ports.set_before_popup([this] { refresh_ports(); });
    connect(&m_timer, &QTimer::timeout, this, &MainLinkView::show_status);
    m_timer.start(kStatusIntervalMs);
}

MainLinkView::~MainLinkView() {
    // The handler captures this view, so it must not stay in the list after the view is gone.
    m_ports.set_before_popup({});
}

void MainLinkView::fill_ports() {
    // Clearing, adding and selecting would each be able to signal a change of the current index,
    // which would look like a choice by the user.
    const QSignalBlocker block(&m_ports);
    m_ports.clear();
    for (const PortEntry& e : m_link.port_entries()) {
        m_ports.addItem(QString::fromStdString(e.text), QString::fromStdString(e.name));
        // The device behind the entry: a COM name's device, or the path it is opened by (and the
        // node that path leads to, where they differ).
        std::string tip = e.device.empty() ? e.name : e.device;
        const std::optional<PortAddress> port = parse_port_name(e.name);
        if (port && !port->alias && e.name != e.device)
            tip = e.name + " (" + e.device + ")";
        m_ports.setItemData(m_ports.count() - 1, QString::fromStdString(tip), Qt::ToolTipRole);
    }
    m_ports.setCurrentIndex(m_link.current_index());
    // A description is longer than the closed list is wide: the open list is as wide as it needs.
    QAbstractItemView* view = m_ports.view();
    view->setMinimumWidth(std::max(m_ports.width(), view->sizeHintForColumn(0) + 2 * view->frameWidth() + 24));
}

void MainLinkView::refresh_ports() {
    if (m_link.refresh_port_entries())
        fill_ports();
}

void MainLinkView::set_due_text(std::function<std::string()> read) {
    m_read_due = std::move(read);
    m_upload.installEventFilter(this);
}

bool MainLinkView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_upload && event->type() == QEvent::ToolTip && m_read_due) {
        // Kept in m_due so that the timer's later calls of show_status() go on showing it without
        // reading it again.
        m_due = m_read_due();
        show_status();
    }
    // The filter runs before the button handles the event, and passing it on lets the tooltip
    // appear with the text just set.
    return QObject::eventFilter(watched, event);
}

void MainLinkView::show_status() {
    QString text = QString::fromStdString(m_link.status_text());
    if (!m_due.empty())
        text += "\n" + QString::fromStdString(m_due);
    // Unchanged text is not set again, which spares the widget a change event every second.
    if (m_upload.toolTip() == text)
        return;
    m_upload.setToolTip(text);
    m_upload.setAccessibleDescription(text);
}
