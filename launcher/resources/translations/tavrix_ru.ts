<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>LocalData</name>
    <message>
        <source>Updating...</source>
        <translation>Обновление файлов Velmora:</translation>
    </message>
    <message>
        <source>base_game_archive_kept</source>
        <translation>Загруженный архив остаётся в этой папке: при следующей попытке он будет распакован без повторной загрузки.</translation>
    </message>
    <message>
        <source>base_game_needs_space</source>
        <translation>Для игры не хватает свободного места в папке %1: нужно %2, а свободно только %3.
Освободите место на этом диске или выберите другую папку, затем снова нажмите «Играть».</translation>
    </message>
    <message>
        <source>before_SetPathToGame</source>
        <translation>Пожалуйста, укажите, где находится файл "nfsw.exe". Его можно найти в папке с игрой.
Чтобы избежать проблем с запуском игры, рекомендуем ознакомиться с требованиями:
* Желательно, чтобы игра находилась не на диске C;
* Путь к игре должен состоять только из английских букв.</translation>
    </message>
    <message>
        <source>checking_files_the_game</source>
        <translation>Проверка файлов Velmora</translation>
    </message>
    <message>
        <source>download_error_reason</source>
        <translation>Ошибка загрузки файла: </translation>
    </message>
    <message>
        <source>download_resumes</source>
        <translation>Нажмите «Играть» ещё раз, чтобы продолжить загрузку с того места, где она остановилась.</translation>
    </message>
    <message>
        <source>downloading_base_game</source>
        <translation>Загрузка файлов базовой игры: </translation>
    </message>
    <message>
        <source>new FE_ATTRIB</source>
        <translation>Доступна новая версия FE_ATTRIB. Обновить?</translation>
    </message>
    <message>
        <source>manifest_cut_short</source>
        <translation>Список файлов игры пришёл с сервера не полностью: он обрывается после %1 из %2 файлов, поэтому папку игры не удалось проверить и игра не запущена.
Попробуйте снова через несколько минут. Если это повторяется, сообщите администрации сервера и отправьте ей файл LOG.txt (он лежит в папке лаунчера).</translation>
    </message>
    <message>
        <source>not_enough_disk_space</source>
        <translation>Недостаточно места на диске для файлов игры в папке %1.
Освободите место на этом диске и попробуйте снова.</translation>
    </message>
    <message>
        <source>cannot_reset_the_log_file_msg</source>
        <translation>Лаунчер не может записать свой журнал LOG.txt в папке %1.
Проверьте, что в эту папку можно записывать (она не только для чтения, а LOG.txt в ней является файлом), и запустите лаунчер снова.</translation>
    </message>
    <message>
        <source>open_rules</source>
        <translation>Открыть правила.</translation>
    </message>
    <message>
        <source>pls_read_rulse</source>
        <translation>Пожалуйста, прочитайте правила игры.</translation>
    </message>
    <message>
        <source>reinstall_base_game</source>
        <translation>Нажмите «Да», чтобы выбрать место для установки игры.
        Для установки понадобится не менее 11 ГБ свободного места.
        Если у вас уже есть «чистая» копия NFS World без модов, выберите «Нет» и снова нажмите «Играть».

        Проблемы может вызывать копия игры из лаунчера Halvane. В этом случае установите игру в другую папку.</translation>
    </message>
    <message>
        <source>reinstall_unpack_error</source>
        <translation>Установка прервана: не удалось распаковать файлы игры.</translation>
    </message>
    <message>
        <source>rules_read</source>
        <translation>С правилами ознакомлен.</translation>
    </message>
    <message>
        <source>set_game_path</source>
        <translation>Укажите файл "nfsw.exe" в папке с игрой</translation>
    </message>
    <message>
        <source>set_game_path_new</source>
        <translation>Укажите папку для установки игры.</translation>
    </message>
    <message>
        <source>size_gigabytes</source>
        <translation>%1 ГБ</translation>
    </message>
    <message>
        <source>size_megabytes</source>
        <translation>%1 МБ</translation>
    </message>
    <message>
        <source>this_not_the_game_folder</source>
        <translation>Это не папка с игрой</translation>
    </message>
    <message>
        <source>time_left_hours</source>
        <translation>ещё %1 ч %2 мин</translation>
    </message>
    <message>
        <source>time_left_minutes</source>
        <translation>ещё %1 мин</translation>
    </message>
    <message>
        <source>time_left_seconds</source>
        <translation>ещё %1 с</translation>
    </message>
    <message>
        <source>unpacking_base_game</source>
        <translation>Распаковка файлов базовой игры...</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Anisotropic Filtering (road):</source>
        <translation>Анизотропия (дорога):</translation>
    </message>
    <message>
        <source>Anisotropic Filtering (world):</source>
        <translation>Анизотропия (мир):</translation>
    </message>
    <message>
        <source>Anti-Aliasing (FSAA):</source>
        <translation>Сглаживание (FSAA):</translation>
    </message>
    <message>
        <source>Audio mode:</source>
        <translation>Режим звука:</translation>
    </message>
    <message>
        <source>Authorization</source>
        <translation>Вход</translation>
    </message>
    <message>
        <source>Base texture filter:</source>
        <translation>Фильтрация текстур:</translation>
    </message>
    <message>
        <source>Basic</source>
        <translation>Основные</translation>
    </message>
    <message>
        <source>Bloom-effect</source>
        <translation>Эффект свечения</translation>
    </message>
    <message>
        <source>Brightness:</source>
        <translation>Яркость:</translation>
    </message>
    <message>
        <source>Car Reflections:</source>
        <translation>Отражения на машинах:</translation>
    </message>
    <message>
        <source>Car detailing:</source>
        <translation>Детализация машин:</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>Create Speed launch</source>
        <translation>Создать ярлык</translation>
    </message>
    <message>
        <source>Detailed</source>
        <translation>Расширенные</translation>
    </message>
    <message>
        <source>Disable Windows Aero:</source>
        <translation>Отключить Windows Aero:</translation>
    </message>
    <message>
        <source>E-Mail:</source>
        <translation>E-Mail:</translation>
    </message>
    <message>
        <source>Exhaust, sparks etc</source>
        <translation>Выхлоп, искры и т. п.</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Обратная связь</translation>
    </message>
    <message>
        <source>file_check_server_fault</source>
        <translation>Не удалось сверить файлы игры со списком сервера.
Файловый хост сервера ответил ошибкой или не ответил, либо присланный им файл не совпадает со списком самого сервера. Ваша папка с игрой здесь ни при чём.
Попробуйте позже. Если это повторяется, сообщите администрации сервера и отправьте ей файл LOG.txt (он лежит в папке лаунчера).</translation>
    </message>
    <message>
        <source>FileCheckerError</source>
        <translation>При проверке файлов произошла ошибка.
Возможно, указанную папку с игрой нельзя перезаписать.
Чтобы решить проблему, свяжитесь с разработчиком и отправьте ему файл LOG.txt (он лежит в папке лаунчера).</translation>
    </message>
    <message>
        <source>Forgot your password?</source>
        <translation>Забыли пароль?</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>Игра</translation>
    </message>
    <message>
        <source>Global detail level:</source>
        <translation>Общая детализация:</translation>
    </message>
    <message>
        <source>Language launcher:</source>
        <translation>Язык лаунчера:</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Язык:</translation>
    </message>
    <message>
        <source>Launcher</source>
        <translation>Лаунчер</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Войти</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Выйти</translation>
    </message>
    <message>
        <source>Motion blur</source>
        <translation>Размытие в движении</translation>
    </message>
    <message>
        <source>NEWS</source>
        <translation>НОВОСТИ</translation>
    </message>
    <message>
        <source>Online:</source>
        <translation>Онлайн:</translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation>ИГРАТЬ</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Пароль:</translation>
    </message>
    <message>
        <source>Path to the game:</source>
        <translation>Путь к игре:</translation>
    </message>
    <message>
        <source>Performance level</source>
        <translation>Уровень производительности:</translation>
    </message>
    <message>
        <source>Ping:</source>
        <translation>Пинг:</translation>
    </message>
    <message>
        <source>Pixel Aspect Ratio Override:</source>
        <translation>Соотношение сторон пикселя:</translation>
    </message>
    <message>
        <source>RECORDS</source>
        <translation>РЕКОРДЫ</translation>
    </message>
    <message>
        <source>RULES</source>
        <translation>ПРАВИЛА</translation>
    </message>
    <message>
        <source>Registered:</source>
        <translation>Зарегистрировано:</translation>
    </message>
    <message>
        <source>Registration</source>
        <translation>Регистрация</translation>
    </message>
    <message>
        <source>Requirement: Perfomance level 5</source>
        <translation>Требуется: максимальный уровень производительности</translation>
    </message>
    <message>
        <source>Requirement: Restart the game</source>
        <translation>Требуется: перезапустите игру</translation>
    </message>
    <message>
        <source>Reset FE_ATTRIB.bin</source>
        <translation>Сбросить FE_ATTRIB.bin</translation>
    </message>
    <message>
        <source>Road Reflections:</source>
        <translation>Отражения на дороге:</translation>
    </message>
    <message>
        <source>Road texture filter:</source>
        <translation>Фильтрация дороги:</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Screen refresh:</source>
        <translation>Частота обновления:</translation>
    </message>
    <message>
        <source>Screen size:</source>
        <translation>Разрешение экрана:</translation>
    </message>
    <message>
        <source>Screen windowed:</source>
        <translation>Оконный режим</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Отправить</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Shader detail:</source>
        <translation>Детализация шейдеров:</translation>
    </message>
    <message>
        <source>Shadow detail:</source>
        <translation>Детализация теней:</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>Куда сохранить ярлык?</translation>
    </message>
    <message>
        <source>shortcut_in_menu</source>
        <translation>Добавить ярлык и в меню приложений?</translation>
    </message>
    <message>
        <source>Surround (best)</source>
        <translation>Объёмный (лучший)</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>VLT-modding:</source>
        <translation>VLT-моддинг:</translation>
    </message>
    <message>
        <source>VSync:</source>
        <translation>Верт. синхронизация</translation>
    </message>
    <message>
        <source>Visual treatment</source>
        <translation>Постобработка</translation>
    </message>
    <message>
        <source>WEB MAP</source>
        <translation>КАРТА</translation>
    </message>
    <message>
        <source>check_user_problem</source>
        <translation>Ошибка: check_user_problem. Свяжитесь с разработчиком.</translation>
    </message>
    <message>
        <source>checking_files_the_game</source>
        <translation>Проверка файлов Velmora</translation>
    </message>
    <message>
        <source>contacts</source>
        <translation>Ссылки для связи есть в разделе «Обратная связь».</translation>
    </message>
    <message>
        <source>dis_antivirus</source>
        <translation>Попробуйте отключить антивирус и брандмауэр, а также проверьте подключение к Интернету. Если ничего не помогает, обратитесь к администрации сервера.</translation>
    </message>
    <message>
        <source>email_already_exists</source>
        <translation>Ошибка регистрации: этот e-mail уже зарегистрирован!</translation>
    </message>
    <message>
        <source>enter_recovery_mail</source>
        <translation>Введите e-mail аккаунта, который хотите восстановить. Затем нажмите эту кнопку ещё раз.</translation>
    </message>
    <message>
        <source>feedback inf</source>
        <translation>Если у вас возникли проблемы с лаунчером или с игрой, смело пишите нам:</translation>
    </message>
    <message>
        <source>fields_are_not_filled</source>
        <translation>Поля не заполнены.</translation>
    </message>
    <message>
        <source>game_ended_by_signal</source>
        <translation>Игра остановлена системным сигналом %1.
Нажмите ИГРАТЬ, чтобы запустить её снова; если это повторяется, отправьте файл LOG.txt (в папке лаунчера) администрации сервера.</translation>
    </message>
    <message>
        <source>game_start_failed</source>
        <translation>Не удалось запустить игру. Проверьте путь к игре в настройках лаунчера.
Причина: </translation>
    </message>
    <message>
        <source>gameCrashHelp</source>
        <translation>Игра завершилась из-за ошибки.
Если причина вам непонятна, обратитесь за помощью к администрации сервера и сообществу.</translation>
    </message>
    <message>
        <source>launcher_author</source>
        <translation>Лаунчер Tavrix, создан командой Tavrix для сообщества Velmora</translation>
    </message>
    <message>
        <source>load_msg</source>
        <translation>Подключение...</translation>
    </message>
    <message>
        <source>login_is_don't_email</source>
        <translation>Пожалуйста, введите e-mail</translation>
    </message>
    <message>
        <source>max</source>
        <translation>макс.</translation>
    </message>
    <message>
        <source>min</source>
        <translation>мин.</translation>
    </message>
    <message>
        <source>open_url_to_game</source>
        <translation>Открыть ссылку, по которой можно скачать игру?</translation>
    </message>
    <message>
        <source>passwords_do_not_match</source>
        <translation>Пароли не совпадают.</translation>
    </message>
    <message>
        <source>reinstall_archive_link_empty</source>
        <translation>Автоматическая установка базовой игры недоступна в этом режиме лаунчера.
Пожалуйста, возьмите файлы игры из другого источника и укажите папку, в которой находится файл nfsw.exe.</translation>
    </message>
    <message>
        <source>reinstall_base_game</source>
        <translation>Переустановить игру:</translation>
    </message>
    <message>
        <source>reinstall_folder_no_access</source>
        <translation>В указанное место нельзя записывать.
Пожалуйста, выберите другую папку или снимите с указанной папки режим «только для чтения».</translation>
    </message>
    <message>
        <source>reinstall_folder_not_chosen</source>
        <translation>Вы не выбрали папку для установки файлов игры.</translation>
    </message>
    <message>
        <source>request_waiting</source>
        <translation>Подождите...</translation>
    </message>
    <message>
        <source>reset FE_ATTRIB.bin</source>
        <translation>Вы действительно хотите восстановить FE_ATTRIB.bin?</translation>
    </message>
    <message>
        <source>running_the_game</source>
        <translation>Игра запущена</translation>
    </message>
    <message>
        <source>server_not_found</source>
        <translation>Нет соединения с сервером.</translation>
    </message>
    <message>
        <source>successfully_registered</source>
        <translation>Вы успешно зарегистрированы.</translation>
    </message>
    <message>
        <source>updater_not_found</source>
        <translation>Программа обновления не найдена. Пожалуйста, переустановите лаунчер.</translation>
    </message>
    <message>
        <source>wine_not_found</source>
        <translation>Игра — программа для Windows, а Wine, который запускает её в Linux, не найден: %1
Установите Wine (Debian и Ubuntu: sudo apt-get install wine) или выберите другую сборку Wine в настройках лаунчера (TAVRIX_WINE, если задана, главнее) и снова нажмите ИГРАТЬ.</translation>
    </message>
    <message>
        <source>wrong_login_password</source>
        <translation>Неверный логин или пароль.</translation>
    </message>
    <message>
        <source>game_ended_at_once</source>
        <translation>Игра завершилась через %1 с после запуска, так и не показав своего окна (завершение: %2). Её последние строки:
%3

Всё, что она вывела, есть в LOG.txt; отправьте его команде сервера, если причина неясна.</translation>
    </message>
    <message>
        <source>game_ended_at_once_silent</source>
        <translation>Игра завершилась через %1 с после запуска, так и не показав своего окна (завершение: %2), и ничего не вывела.

Отправьте LOG.txt команде сервера, если причина неясна.</translation>
    </message>
    <message>
        <source>game_not_windows_program</source>
        <translation>Программа игры %1 — не программа для Windows (файл повреждён или не тот).
Укажите nfsw.exe игры в настройках лаунчера или восстановите папку игры и снова нажмите ИГРАТЬ.</translation>
    </message>
    <message>
        <source>game_unknown_machine</source>
        <translation>Программа игры %1 — программа для Windows на другом процессоре, лаунчер не может её запустить.
Укажите nfsw.exe игры в настройках лаунчера и снова нажмите ИГРАТЬ.</translation>
    </message>
    <message>
        <source>wine_checking</source>
        <translation>Проверка: может ли Wine запустить игру</translation>
    </message>
    <message>
        <source>wine_failed</source>
        <translation>%1 не может запускать программы в префиксе Wine %2. Wine сообщил:
%3

Выберите другую сборку Wine или собственный префикс игры в настройках лаунчера и снова нажмите ИГРАТЬ.</translation>
    </message>
    <message>
        <source>wine_lacks_32bit</source>
        <translation>Игра — 32-битная программа для Windows, а %1 не может запускать 32-битные программы: 32-битная часть Wine не установлена.
Установите её и снова нажмите ИГРАТЬ:
Debian, Ubuntu: sudo dpkg --add-architecture i386 &amp;&amp; sudo apt-get update &amp;&amp; sudo apt-get install wine32:i386
Fedora: sudo dnf install wine-core.i686
Arch: включите репозиторий [multilib] в /etc/pacman.conf, затем sudo pacman -Syu wine
Или выберите другую сборку Wine в настройках лаунчера.</translation>
    </message>
    <message>
        <source>wine_prefix_making</source>
        <translation>Создание префикса Wine для игры (около минуты)</translation>
    </message>
    <message>
        <source>wine_prefix_other_kind</source>
        <translation>Префикс Wine %1 создан для других программ и не может запустить эту игру (%2) — префикс, созданный с WINEARCH=win32, запускает только 32-битные программы.
Выберите собственный префикс игры в настройках лаунчера или другой префикс через WINEPREFIX и снова нажмите ИГРАТЬ.</translation>
    </message>
    <message>
        <source>wine_prefix_stale</source>
        <translation>Префикс Wine %1 создан, когда этот Wine ещё не умел запускать 32-битные программы, поэтому Wine не может запустить в нём ни одной программы.
Обновить его сейчас? Wine установит туда недостающие части (около минуты); ваши программы и файлы в нём останутся.</translation>
    </message>
    <message>
        <source>wine_prefix_update_failed</source>
        <translation>Не удалось обновить префикс Wine %1. Wine сообщил:
%2

Выберите собственный префикс игры в настройках лаунчера или создайте этот префикс заново и снова нажмите ИГРАТЬ.</translation>
    </message>
    <message>
        <source>wine_prefix_updating</source>
        <translation>Обновление префикса Wine (около минуты)</translation>
    </message>
    <message>
        <source>signin_email_name</source>
        <translation>E-mail для входа</translation>
    </message>
    <message>
        <source>signin_password_name</source>
        <translation>Пароль для входа</translation>
    </message>
    <message>
        <source>registration_email_name</source>
        <translation>E-mail для регистрации</translation>
    </message>
    <message>
        <source>registration_password_name</source>
        <translation>Пароль для регистрации</translation>
    </message>
    <message>
        <source>registration_password_again_name</source>
        <translation>Пароль ещё раз</translation>
    </message>
    <message>
        <source>screen_width_name</source>
        <translation>Ширина экрана</translation>
    </message>
    <message>
        <source>screen_height_name</source>
        <translation>Высота экрана</translation>
    </message>
    <message>
        <source>main_page_name</source>
        <translation>Главная страница</translation>
    </message>
    <message>
        <source>vk_name</source>
        <translation>Сообщество ВКонтакте</translation>
    </message>
    <message>
        <source>discord_name</source>
        <translation>Сервер Discord</translation>
    </message>
    <message>
        <source>telegram_name</source>
        <translation>Канал в Telegram</translation>
    </message>
    <message>
        <source>opens_in_browser</source>
        <translation>Откроется в браузере</translation>
    </message>
    <message>
        <source>language_english_name</source>
        <translation>Английский</translation>
    </message>
    <message>
        <source>language_russian_name</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>switch_language_description</source>
        <translation>Язык лаунчера</translation>
    </message>
    <message>
        <source>launcher_settings_description</source>
        <translation>Настройки лаунчера</translation>
    </message>
    <message>
        <source>game_settings_description</source>
        <translation>Настройки игры</translation>
    </message>
    <message>
        <source>save_description</source>
        <translation>Сохраняет настройки игры (Ctrl+S)</translation>
    </message>
    <message>
        <source>game_settings_not_saved</source>
        <translation>Не удалось сохранить настройки игры в %1: %2
В файле остались прежние настройки, а на странице — ваши изменения. Освободите место на этом диске или разрешите запись в файл, затем сохраните снова.</translation>
    </message>
    <message>
        <source>play_description</source>
        <translation>Проверяет файлы игры и запускает её</translation>
    </message>
    <message>
        <source>retry_description</source>
        <translation>Снова обращается к серверу (F5)</translation>
    </message>
    <message>
        <source>change_path_description</source>
        <translation>Выбрать, где лежит nfsw.exe</translation>
    </message>
    <message>
        <source>reset_fe_attrib_description</source>
        <translation>Возвращает исходный FE_ATTRIB.bin, отменяя VLT-моды</translation>
    </message>
    <message>
        <source>forgot_password_description</source>
        <translation>Присылает письмо, чтобы задать новый пароль</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>already_running</source>
        <translation>Tavrix уже запущен</translation>
    </message>
    <message>
        <source>already_running_shown</source>
        <translation>Его окно теперь на переднем плане.</translation>
    </message>
    <message>
        <source>already_running_switch</source>
        <translation>Перейдите в открытое окно лаунчера.</translation>
    </message>
    <message>
        <source>New_version_found</source>
        <translation>Найдена новая версия type_release last_version. Обновить?</translation>
    </message>
    <message>
        <source>update_interrupted</source>
        <translation>Последнее обновление лаунчера было прервано, и его не удалось отменить. Закройте все окна лаунчера и игры, затем запустите лаунчер снова. Если это сообщение появится опять, переустановите лаунчер.</translation>
    </message>
    <message>
        <source>updater_not_started</source>
        <translation>Не удалось запустить программу обновления, поэтому лаунчер не обновлён. Чтобы получить новую версию, переустановите лаунчер.</translation>
    </message>
    <message>
        <source>download_address_refused</source>
        <translation>Загружать можно только адреса http и https. Пожалуйста, сообщите об этом администрации сервера.</translation>
    </message>
    <message>
        <source>download_damaged</source>
        <translation>Сервер прислал повреждённые данные. Попробуйте позже; если ошибка повторится, сообщите администрации сервера.</translation>
    </message>
    <message>
        <source>download_stalled</source>
        <translation>Сервер почти не присылал данные 30 секунд. Проверьте подключение к Интернету и попробуйте снова.</translation>
    </message>
    <message>
        <source>download_too_large</source>
        <translation>Сервер прислал намного больше данных, чем ожидалось. Попробуйте позже; если ошибка повторится, сообщите администрации сервера.</translation>
    </message>
    <message>
        <source>download_server_answered</source>
        <translation>Сервер ответил: %1. Попробуйте позже; если ошибка повторится, сообщите администрации сервера.</translation>
    </message>
    <message>
        <source>download_redirect_refused</source>
        <translation>Сервер перенаправил запрос на другой адрес, а лаунчер по перенаправлениям не переходит. Пожалуйста, сообщите об этом администрации сервера.</translation>
    </message>
    <message>
        <source>download_too_slow</source>
        <translation>Сервер слишком долго присылал ответ. Проверьте подключение к Интернету и попробуйте снова; если ошибка повторится, сообщите администрации сервера.</translation>
    </message>
    <message>
        <source>download_encoding_refused</source>
        <translation>Сервер прислал файл игры в сжатом виде, хотя его запрашивали без сжатия. Пожалуйста, сообщите об этом администрации сервера.</translation>
    </message>
</context>
<context>
    <name>WineSettings</name>
    <message>
        <source>Wine build:</source>
        <translation>Сборка Wine:</translation>
    </message>
    <message>
        <source>Wine prefix:</source>
        <translation>Префикс Wine:</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Выбрать…</translation>
    </message>
    <message>
        <source>choose_wine_program</source>
        <translation>Выберите программу Wine (bin/wine сборки Wine)</translation>
    </message>
    <message>
        <source>no_wine_chosen</source>
        <translation>Wine не выбран</translation>
    </message>
    <message>
        <source>no_wine_found</source>
        <translation>Wine не найден</translation>
    </message>
    <message>
        <source>own_prefix_failed</source>
        <translation>Не удалось создать собственный префикс Wine для игры %1 (%2).
Остаётся прежний префикс. Установите Wine или выберите другую сборку Wine, затем снова выберите собственный префикс игры.</translation>
    </message>
    <message>
        <source>own_prefix_failed_said</source>
        <translation>Не удалось создать собственный префикс Wine для игры %1 (%2). Wine сообщил:
%3

Остаётся прежний префикс. Выберите другую сборку Wine, затем снова выберите собственный префикс игры.</translation>
    </message>
    <message>
        <source>own_prefix_made</source>
        <translation>Собственный префикс Wine для игры %1 готов: теперь игра запускается в нём.</translation>
    </message>
    <message>
        <source>own_prefix_making</source>
        <translation>Создание собственного префикса Wine для игры (около минуты)</translation>
    </message>
    <message>
        <source>own_prefix_no_wine</source>
        <translation>Собственный префикс Wine для игры создать нельзя: Wine не найден (%1).
Установите Wine (Debian и Ubuntu: sudo apt-get install wine) или выберите сборку Wine выше, затем снова выберите собственный префикс игры.</translation>
    </message>
    <message>
        <source>wine_choice_not_saved</source>
        <translation>Не удалось сохранить выбор Wine в %1: %2
Остаётся прежний выбор. Убедитесь, что в папку настроек лаунчера можно писать, и выберите снова.</translation>
    </message>
    <message>
        <source>wine_exit_code</source>
        <translation>код выхода %1</translation>
    </message>
    <message>
        <source>wine_not_a_program</source>
        <translation>%1 — не программа, которую можно запустить.
Выберите программу wine в папке bin сборки Wine.</translation>
    </message>
    <message>
        <source>wine_origin_chosen</source>
        <translation>выбран вами</translation>
    </message>
    <message>
        <source>wine_origin_missing</source>
        <translation>не найден</translation>
    </message>
    <message>
        <source>wine_origin_system</source>
        <translation>системный</translation>
    </message>
    <message>
        <source>wine_prefix_own</source>
        <translation>Собственный для игры: %1</translation>
    </message>
    <message>
        <source>wine_prefix_usual</source>
        <translation>Ваш обычный: %1</translation>
    </message>
    <message>
        <source>wine_timed_out</source>
        <translation>не закончил за %1 мин</translation>
    </message>
</context>
</TS>
