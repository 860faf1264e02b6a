// The device plug and unplug notifications on the Qt event loop: the udev
// monitor's descriptor is watched by a socket notifier, so every event
// reaches the callback on the UI thread.
#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <string>

#include "platform/devmonitor.h"

class CQtDeviceMonitor : public QObject {
  Q_OBJECT
 public:
  explicit CQtDeviceMonitor(QObject* parent = nullptr);
  ~CQtDeviceMonitor() override;

  // Starts the udev monitor and, when `libraryPath` names the simulator,
  // follows its plug events too. False when neither source is available.
  bool Start(DeviceChangeFn fn, const std::string& libraryPath);
  void Stop();

 private:
  CDeviceMonitor m_monitor;
  std::unique_ptr<QSocketNotifier> m_notifier;
};
