#include "platform/linux/main_thread.h"

#include <glib.h>

namespace tesmora::platform::linux_backend {
namespace {

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void MainThread::adopt() { id_ = std::this_thread::get_id(); }

bool MainThread::is_current() const { return id_.load() == std::this_thread::get_id(); }

void MainThread::set_running(bool running) { running_ = running; }

void MainThread::post(std::function<void()> task) {
  // Default priority, so answers to the page are not held back behind redraws.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_task, new std::function<void()>(std::move(task)), delete_task);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

}  // namespace tesmora::platform::linux_backend
