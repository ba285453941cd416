<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>MainWindow</name>
    <message>
        <source>Downloading...</source>
        <translation>Загрузка...</translation>
    </message>
    <message>
        <source>This build trusts the demo update key: for the demo and tests only.</source>
        <translation>Сборка с демонстрационным ключом обновлений (demo update key): только для демо и тестов.</translation>
    </message>
    <message>
        <source>Another update of the launcher is under way. This window closes by itself.</source>
        <translation>Уже идёт другое обновление лаунчера. Это окно закроется само.</translation>
    </message>
    <message>
        <source>Checking the update...</source>
        <translation>Проверка обновления...</translation>
    </message>
    <message>
        <source>Extracting...</source>
        <translation>Распаковка...</translation>
    </message>
    <message>
        <source>Waiting for the launcher to close...</source>
        <translation>Ожидание закрытия лаунчера...</translation>
    </message>
    <message>
        <source>Done! Running the launcher...</source>
        <translation>Готово! Запуск лаунчера...</translation>
    </message>
    <message>
        <source>Your current launcher starts in a few seconds, or as soon as you close this window.</source>
        <translation>Ваш текущий лаунчер запустится через несколько секунд или сразу, как только вы закроете это окно.</translation>
    </message>
    <message>
        <source>The update could not be downloaded (%1). Try the update again later.</source>
        <translation>Не удалось загрузить обновление (%1). Попробуйте обновиться позже.</translation>
    </message>
    <message>
        <source>The downloaded update is not signed with the server&apos;s key, so it was not installed. Please tell the server staff.</source>
        <translation>Загруженное обновление не подписано ключом сервера, поэтому оно не установлено. Пожалуйста, сообщите администрации сервера.</translation>
    </message>
    <message>
        <source>The update archive holds files that would be written outside the launcher folder, so it was not installed. Please tell the server staff.</source>
        <translation>В архиве обновления есть файлы, которые были бы записаны за пределами папки лаунчера, поэтому оно не установлено. Пожалуйста, сообщите администрации сервера.</translation>
    </message>
    <message>
        <source>The update could not be written to the launcher folder. Make sure the folder is writable and the disk has free space, then try the update again.</source>
        <translation>Не удалось записать обновление в папку лаунчера. Убедитесь, что в папку можно писать и на диске есть место, затем попробуйте обновиться снова.</translation>
    </message>
    <message>
        <source>The update was not installed: in the launcher folder, %1. Move it away, then accept the update again.</source>
        <translation>Обновление не установлено: в папке лаунчера %1. Уберите это, затем снова согласитесь на обновление.</translation>
    </message>
    <message>
        <source>Some launcher files could not be replaced, so the launcher was left as it was. Close every launcher and game window, then accept the update again.</source>
        <translation>Некоторые файлы лаунчера не удалось заменить, поэтому лаунчер оставлен как был. Закройте все окна лаунчера и игры, затем снова согласитесь на обновление.</translation>
    </message>
    <message>
        <source>An interrupted update could not be put right (%1). Close every launcher and game window, then start the launcher again.</source>
        <translation>Не удалось исправить прерванное обновление (%1). Закройте все окна лаунчера и игры, затем снова запустите лаунчер.</translation>
    </message>
    <message>
        <source>The launcher program %1 could not be started. Download the launcher again from the server&apos;s website.</source>
        <translation>Не удалось запустить программу лаунчера %1. Скачайте лаунчер заново с сайта сервера.</translation>
    </message>
    <message>
        <source>The launcher does not offer this update again; it offers the next one the server publishes.</source>
        <translation>Лаунчер больше не предложит это обновление; он предложит следующее, которое опубликует сервер.</translation>
    </message>
    <message>
        <source>The update could not be checked: its signed description could not be downloaded (%1). Try the update again later.</source>
        <translation>Не удалось проверить обновление: не загрузилось его подписанное описание (%1). Попробуйте обновиться позже.</translation>
    </message>
    <message>
        <source>The published update is not an update of this launcher, so it was not installed. Please tell the server staff.</source>
        <translation>Опубликованное обновление не относится к этому лаунчеру, поэтому оно не установлено. Пожалуйста, сообщите администрации сервера.</translation>
    </message>
    <message>
        <source>The published update is built for %1, not for this launcher (%2), so it was not installed. Please tell the server staff.</source>
        <translation>Опубликованное обновление собрано для %1, а не для этого лаунчера (%2), поэтому оно не установлено. Пожалуйста, сообщите администрации сервера.</translation>
    </message>
    <message>
        <source>The published update belongs to the %1 channel, not to this launcher&apos;s %2 channel, so it was not installed. Please tell the server staff.</source>
        <translation>Опубликованное обновление относится к каналу %1, а не к каналу этого лаунчера (%2), поэтому оно не установлено. Пожалуйста, сообщите администрации сервера.</translation>
    </message>
    <message>
        <source>The published update is version %1, older than your launcher (%2), so it was not installed: an update never takes the launcher back to an older version. Please tell the server staff.</source>
        <translation>Опубликованное обновление — версия %1, она старше вашего лаунчера (%2), поэтому оно не установлено: обновление никогда не возвращает лаунчер к старой версии. Пожалуйста, сообщите администрации сервера.</translation>
    </message>
    <message>
        <source>The published update is version %1, the version you already have, so nothing was installed. Please tell the server staff.</source>
        <translation>Опубликованное обновление — версия %1, она у вас уже установлена, поэтому ничего не установлено. Пожалуйста, сообщите администрации сервера.</translation>
    </message>
    <message>
        <source>The downloaded update archive is not the one the server signed, so it was not installed. Please tell the server staff.</source>
        <translation>Загруженный архив обновления — не тот, что подписал сервер, поэтому оно не установлено. Пожалуйста, сообщите администрации сервера.</translation>
    </message>
    <message>
        <source>The update archive is damaged, so it was not installed. Please tell the server staff.</source>
        <translation>Архив обновления повреждён, поэтому оно не установлено. Пожалуйста, сообщите администрации сервера.</translation>
    </message>
    <message>
        <source>The update would take more than %1 MiB once unpacked, far more than a launcher needs, so it was not installed. Please tell the server staff.</source>
        <translation>После распаковки обновление заняло бы больше %1 МиБ — гораздо больше, чем нужно лаунчеру, поэтому оно не установлено. Пожалуйста, сообщите администрации сервера.</translation>
    </message>
</context>
</TS>
