#pragma once

#include <QDialog>

// The privacy statement: five fixed sections and the feedback address, 520 × 420, closed by
// "完成" (or Escape) without touching the sheet beneath.
class PrivacyPolicyView : public QDialog
{
    Q_OBJECT

public:
    explicit PrivacyPolicyView(const QString &feedbackAddress, QWidget *parent = nullptr);
};
