/*
 * Connects the device monitor to the Qt loop. Start stops first, watches the monitor's descriptor
 * only when udev starts, and attaches the simulator on its own.
 */
#include "platform/qt/devmonitorqt.h"

CQtDeviceMonitor::CQtDeviceMonitor(QObject* parent) : QObject(parent) {}

CQtDeviceMonitor::~CQtDeviceMonitor() { Stop(); }

bool CQtDeviceMonitor::Start(DeviceChangeFn fn, const std::string& libraryPath) {
  Stop();
  const bool udev = m_monitor.Start(std::move(fn));
  if (udev) {
    m_notifier = std::make_unique<QSocketNotifier>(m_monitor.Fd(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { m_monitor.OnReadable(); });
  }
  const bool sim = !libraryPath.empty() && m_monitor.AttachSimulator(libraryPath);
  return udev || sim;
}

void CQtDeviceMonitor::Stop() {
  // The notifier goes first, so the descriptor is never watched after the monitor has stopped.
  m_notifier.reset();
  m_monitor.Stop();
}
