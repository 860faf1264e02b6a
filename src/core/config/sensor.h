// Built-in sensor table with the DPI steps of each sensor, the configured
// sensor sections [SENSOR_1] to [SENSOR_9], and the lookups between them.
#pragma once
#include <atomic>
#include <string>

#include "base/types.h"
#include "core/config/msvar.h"

constexpr int SENSOR_TABLE_COUNT = 14;
constexpr int SENSOR_MAX_DPI_STEPS = 250;

struct ST_DPI {
  DWORD nSensor;
  DWORD nNum;  // number of DPI values, at most 250
  DWORD nDpi[SENSOR_MAX_DPI_STEPS];  // ascending
  BYTE DpiHw[SENSOR_MAX_DPI_STEPS];  // hardware code of each value
  BYTE DpiLk[SENSOR_MAX_DPI_STEPS];  // lock code of each value
};

extern ST_DPI stDPI[SENSOR_TABLE_COUNT];

// A pointer that worker threads read while the UI thread may change it.
template <class T>
class AtomicPtr {
 public:
  AtomicPtr& operator=(T* p) {
    m_p.store(p);
    return *this;
  }
  operator T*() const { return m_p.load(); }
  T* operator->() const { return m_p.load(); }
  T* get() const { return m_p.load(); }

 private:
  std::atomic<T*> m_p{nullptr};
};

// The current sensor configuration; null when no section matches the sensor.
extern AtomicPtr<ST_SENSOR_CFG> pSensorCfg;

void BuildSensorDpiTables();
ST_DPI* FindSensorDpiTable(DWORD sensor);
BOOL GetSensorDpiList(DWORD sensor, const DWORD** list, DWORD* count);
DWORD GetSensorDpiCount(DWORD sensor);
BYTE DpiToHwCode(DWORD sensor, DWORD dpi);
// 1-based position of dpi in the sensor's list, 0 when absent.
DWORD DpiToLevelIndex(DWORD sensor, DWORD dpi);
DWORD LevelIndexToDpi(DWORD sensor, DWORD index);
// The sensor's default set of ten DPI values, or null.
const DWORD* GetSensorDefaultDpiSet(DWORD sensor);
// Sensor identifier of the sensor number the mouse reports; 0 when unknown.
DWORD GetSenosr(int firmwareNumber);
BOOL GetCurSensorDpiList(const DWORD** list, DWORD* count);

ST_SENSOR_CFG* FindSensorCfg(DWORD sensor);

// The keys a mouse has: keys 0 to its key count - 1 of every key table, the
// key count being that of its sensor configuration (at most MS_KEY_COUNT;
// none without a configuration). The key panel, the assignment rules (left
// click, sniper key, gun keys, macro buffers) and the apply's encoders all
// ask these two, so a key the mouse lacks is neither shown, counted nor sent.
int MsKeyCountOf(const ST_SENSOR_CFG* cfg);
bool MsHasKey(int keyCount, int key);
void set_cur_sensor(DWORD sensor);
DWORD get_cur_sensor();

// Reads [SENSOR_1] to [SENSOR_9] of `file` into slots 0 to 8.
void LoadSensorConfigs(const std::string& file);
BOOL LoadSensorSection(const std::string& file, const char* section, int slot);
// Reads K1_<mode+1> to K21_<mode+1>; returns the number of keys read.
int LoadSensorKeys(const std::string& file, const char* section, KeyInfo* keys, int mode);
