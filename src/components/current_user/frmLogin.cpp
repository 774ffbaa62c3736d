/*
 * Builds the log-in dialog and turns it into a blocking question: ask runs its own event loop and
 * returns the typed name and password as a value, or nullopt on Cancel. The overridden done ends
 * that loop instead of hiding the window. ask hides the window only on Cancel. After OK it leaves
 * the window shown but disabled with "Checking...", and the caller's next ask re-enables it.
 * m_waiting ties the two together: it points at the loop only while ask is waiting.
 */
#include "components/current_user/frmLogin.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace current_user {

frmLogin::frmLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Tarnvel - Log in"));

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);

    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QDialogButtonBox::Ok);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Being the default button, OK is pressed by Enter in either field.
    cmdOK->setDefault(true);
    cmdCancel = buttons->addButton(QDialogButtonBox::Cancel);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setText(QStringLiteral("&Cancel"));
    // accept and reject both end in the overridden done, so the buttons reach ask's loop through
    // it.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("&User name:"), txtUserName);
    fields->addRow(QStringLiteral("&Password:"), txtPassword);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(lblMessage);
    layout->addWidget(buttons);
    setTabOrder(txtUserName, txtPassword);
    setTabOrder(txtPassword, cmdOK);
    // The empty message hides the label, so the window first opens without a blank line.
    showMessage(QString());
}

std::optional<Credentials> frmLogin::ask(const QString& message) {
    // A previous ask left the window disabled while the log-in was checked.
    setEnabled(true);
    showMessage(message);
    // The password is cleared on every ask so that a rejected one is not offered again. The user
    // name is kept.
    txtPassword->clear();
    setWindowModality(Qt::ApplicationModal);
    show();
    activateWindow();
    // A retry keeps the name, so the password is what is typed next.
    (txtUserName->text().isEmpty() ? txtUserName : txtPassword)->setFocus();
    // DialogExec is the flag QDialog::exec uses. The loop's exit code is the result that done
    // passes on.
    QEventLoop waiting;
    m_waiting = &waiting;
    const int answer = waiting.exec(QEventLoop::DialogExec);
    // Reset before any return, so that a done outside ask falls back to QDialog::done and closes
    // the window.
    m_waiting = nullptr;
    if (answer != QDialog::Accepted) {
        hide();
        return std::nullopt;
    }
    // Both fields are read before the password field is cleared below.
    Credentials credentials{txtUserName->text(), txtPassword->text()};
    txtPassword->clear();
    showMessage(QStringLiteral("Checking..."));
    setEnabled(false);
    show();
    return credentials;
}

// setResult keeps result() in step with the answer in both branches.
void frmLogin::done(int result) {
    setResult(result);
    if (m_waiting)
        m_waiting->exit(result);
    else
        QDialog::done(result);
}

void frmLogin::showMessage(const QString& message) {
    lblMessage->setText(message);
    lblMessage->setVisible(!message.isEmpty());
}

} // namespace current_user
