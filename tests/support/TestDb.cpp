#include "TestDb.h"

#include "Schema.h"

TestDb::TestDb() {
    m_path = m_dir.path().toStdString() + "/VureVevuDAR.mdb";
    create_schedule_database(m_path, kTestPassword);
}
