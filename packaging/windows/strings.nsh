; Texts of the installer's own pages and messages; MUI brings the rest in both languages.

LangString WelcomeText ${LANG_ENGLISH} "Setup will install $(^NameDA) for your Windows account only: it needs no administrator rights.$\r$\n$\r$\nIf Tavrix is running, close it before you continue.$\r$\n$\r$\n$(^ClickNext)"
LangString WelcomeText ${LANG_RUSSIAN} "Программа установит $(^NameDA) только для вашей учётной записи Windows: права администратора не нужны.$\r$\n$\r$\nЕсли Tavrix запущен, закройте его, прежде чем продолжить.$\r$\n$\r$\n$(^ClickNext)"

LangString SectionLauncher ${LANG_ENGLISH} "Tavrix"
LangString SectionLauncher ${LANG_RUSSIAN} "Tavrix"
LangString SectionLauncherInfo ${LANG_ENGLISH} "The launcher and its updater."
LangString SectionLauncherInfo ${LANG_RUSSIAN} "Лаунчер и программа его обновления."
LangString SectionDesktop ${LANG_ENGLISH} "Desktop shortcut"
LangString SectionDesktop ${LANG_RUSSIAN} "Ярлык на рабочем столе"
LangString SectionDesktopInfo ${LANG_ENGLISH} "Put a Tavrix shortcut on the desktop."
LangString SectionDesktopInfo ${LANG_RUSSIAN} "Поместить ярлык Tavrix на рабочий стол."

LangString BadDesktopSwitch ${LANG_ENGLISH} "The /DESKTOP switch takes 0 or 1, not $\"$0$\"."
LangString BadDesktopSwitch ${LANG_RUSSIAN} "Ключ /DESKTOP принимает значение 0 или 1, а не $\"$0$\"."
LangString ProgramRunning ${LANG_ENGLISH} "$0 is running from $INSTDIR.$\r$\nClose it, then press Retry."
LangString ProgramRunning ${LANG_RUSSIAN} "Запущена программа $0 из папки $INSTDIR.$\r$\nЗакройте её и нажмите «Повтор»."
