#pragma once
// One port's upload: the upload link on the port (the link monitor, which polls the controller),
// the session it hands each read cycle to, and the recorder its sessions append their entries
// with. The upload dialog makes one for each opening and the command line one for each port, so
// that the parts are put together, and taken apart, the same way for both.
// Threading: construct, start, close and destroy on the interface thread (the link's rule, see
// SerialLink.h); the session and the recorder keep their own rules.

#include "link/SerialLink.h"
#include "link/UploadRecord.h"
#include "link/UploadSession.h"
#include "services/Services.h"
#include "settings/AppSettings.h"
#include "settings/PortAddress.h"
#include "store/ScheduleDatabase.h"

#include <optional>
#include <string>

class UploadStation {
public:
    // link_messages shows the link's own messages (a port that cannot be set up); the view gets
    // the session's and the recorder's. record_path: where every session on the port appends its
    // entry; empty when nothing is recorded (a probe, which sends nothing). Everything given must
    // outlive the station.
    UploadStation(const AppSettings& settings, Pacer& pacer, UploadFlags& flags, ScheduleDatabase& db, UploadView& view,
                  MessageService& link_messages, const std::string& port_name, const std::string& record_path);
    // Stops the reader and closes the port before the session it hands its cycles to goes. A
    // worker still running must have been waited for (UploadSession::wait_for_worker).
    ~UploadStation();
    UploadStation(const UploadStation&) = delete;
    UploadStation& operator=(const UploadStation&) = delete;

    // Starts polling the controller on the port, again after a close.
    void start() { m_link.restart(); }
    // Stops the polling, waiting for the reader, and closes the port; false when closing failed.
    bool close() { return m_link.close_port(); }

    // The port as the link opens it.
    const PortAddress& port() const { return m_port; }
    SerialLink& link() { return m_link; }
    UploadSession& session() { return m_session; }
    const UploadSession& session() const { return m_session; }
    // The port's recorder; nullptr when nothing is recorded.
    UploadRecorder* recorder() { return m_recorder ? &*m_recorder : nullptr; }

private:
    SerialLink m_link;
    const PortAddress m_port;
    SerialUploadLine m_line;
    std::optional<UploadRecorder> m_recorder;
    UploadSession m_session;
};
