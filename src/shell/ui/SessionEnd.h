#pragma once

#include <QObject>

namespace sdx::shell {

class frmtabData;

// The desktop session ending reaches the program as the application's quit event:
// the session manager sends it when the session really ends (a save of the session
// without logging out only asks for data to be committed and must not end anything).
// This turns it into the main window's close request for a session end, which asks
// nothing and ends the program even while a scan, update or compare window is open.
class SessionEnd : public QObject
{
public:
    explicit SessionEnd(frmtabData& window);
    ~SessionEnd() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmtabData& m_window;
};

} // namespace sdx::shell
