#include "console/automation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/vb_msgbox.h"

namespace {

vb::DialogScript g_unattended;

void Trigger(const QString& name) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* a = top->findChild<QAction*>(name)) {
      std::fprintf(stderr, "automation: click %s\n", qPrintable(name));
      a->trigger();
      return;
    }
    if (auto* b = top->findChild<QAbstractButton*>(name)) {
      std::fprintf(stderr, "automation: click %s\n", qPrintable(name));
      b->click();
      return;
    }
  }
  std::fprintf(stderr, "automation: no control named %s\n", qPrintable(name));
}

}  // namespace

bool StartAutomation() {
  const char* steps = std::getenv("STRELL_AUTOMATION");
  if (!steps) return false;
  g_unattended.onUnscripted = [](const std::string& what) {
    std::fprintf(stderr, "dialog: %s\n", what.c_str());
    std::fflush(stderr);
  };
  vb::SetDialogScript(&g_unattended);
  // Every step is scheduled up front: a step that opens a modal dialog runs a
  // nested event loop, in which the later steps still fire.
  int at = 0;
  for (const QString& step : QString::fromLocal8Bit(steps).split(';', Qt::SkipEmptyParts)) {
    QString verb = step.section(':', 0, 0).trimmed(), arg = step.section(':', 1).trimmed();
    if (verb == "wait") {
      at += arg.toInt();
    } else if (verb == "click") {
      QTimer::singleShot(at, [arg] { Trigger(arg); });
    } else {
      std::fprintf(stderr, "automation: unknown step %s\n", qPrintable(step));
    }
  }
  return true;
}
